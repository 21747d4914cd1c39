// The file-system calls whose failure the setup must survive, behind one replaceable table.
#pragma once

#include "setup/seams_win.h"

namespace repair {

// The Windows calls themselves, the file system's default.
const FileSystem& windowsFileSystem();

}  // namespace repair
