// The entry box's font at the editor's display scale: the system's dialog font at 1, the same
// face with its height times the scale otherwise, so the box's text grows with the box.
#pragma once

#include <windows.h>

namespace morvwin {

class EntryFont {
  public:
    EntryFont() = default;
    ~EntryFont();
    EntryFont(const EntryFont&) = delete;
    EntryFont& operator=(const EntryFont&) = delete;

    // The font for a box drawn at `scale`; a scaled one is made once per scale and kept until
    // the next scale or destruction. The stock font when the scaled one cannot be made.
    HFONT at(double scale);

  private:
    HFONT scaled = nullptr;
    double scaledFor = 1.0;
};

}  // namespace morvwin
