// Building and inspecting folder trees in the Wine test prefix.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "setup/payload.h"

namespace disk {

void writeFile(const std::wstring& path, const void* bytes, std::size_t size);
void writeFile(const std::wstring& path, const repair::Payload& payload);
void writeFile(const std::wstring& path, const std::string& bytes);
std::string readFile(const std::wstring& path);

// Creates the folder and every missing parent.
void makeFolders(const std::wstring& path);

// Removes the tree; links are removed themselves, never what they point at.
void removeTree(const std::wstring& path);

// A Unix symbolic link inside the prefix, which Windows programs see as a reparse point. False when
// not running under Wine.
bool makeUnixLink(const std::wstring& target, const std::wstring& link);

// Every entry below `root` with "<dir>", "<link>" or the file's bytes.
using Tree = std::map<std::wstring, std::string>;
Tree snapshot(const std::wstring& root);

bool exists(const std::wstring& path);

// The entries that differ between two trees, for failure messages; empty when they are equal.
std::string differences(const Tree& before, const Tree& after);

}  // namespace disk
