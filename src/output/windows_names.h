// The parts of a Windows path that Windows reads as something other than a
// file name: the names of its devices (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, opened as that device in any folder and with any extension), a
// drive letter, and a network path (\\server\share).  Pure text: the
// program on either system can tell a clerk why such a name is no file.
#pragma once
#include <string>
#include <string_view>

namespace dz {

// The device the last part of `path` names ("PRN" for "C:\out\prn.csv"), in
// upper case; empty when it names a file.  `/` and `\` both separate.
std::string WindowsDeviceName(std::string_view path);

// Whether `path` is a network path: \\server\share\... (or with `/`), also
// as \\?\UNC\server\share; not the \\?\ and \\.\ forms of a local path.
bool IsUncPath(std::string_view path);

// The drive letter `path` begins with ('Q' for "Q:\reg.sqlite" and "q:x"),
// upper case, or 0 when it names none (also after \\?\).
char DriveLetterOf(std::string_view path);

// What the device is, for a message: "the console", "the printer", "a
// serial port", "the null device".
std::string WindowsDeviceKind(const std::string& device);

}  // namespace dz
