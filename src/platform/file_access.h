// Files and standard streams as each system reaches them, for the exporter:
// a file opened for reading without waiting, a device written in place, text
// to standard output and error (a Windows console takes it as UTF-16), the
// console window, and who runs the program.  What the program makes of them
// (which files it reads, its messages) is the caller's.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

enum class FileKind { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Other };

// Opens `path` (UTF-8) for reading without waiting (a FIFO with no writer
// would block the open).  Null with the system's reason when it cannot be
// opened or looked at; otherwise the open file, what it is and its size.
std::FILE* OpenForReading(const std::string& path, FileKind& kind, long long& size,
                          std::string& reason);
// Writes `text` whole to the device or FIFO at `path` in place: opened
// without waiting, so that a FIFO nobody reads fails at once instead of
// hanging, then written with waits, as a slow reader takes it.  False with
// the system's reason.
bool WriteInPlace(const std::string& path, const std::string& text, std::string& reason);
// Writes `text` whole to `stream` (stdout or stderr) and flushes it: as it
// is into a file or a pipe, as UTF-16 to a Windows console whatever its code
// page.  False (with errno set) when it could not.
bool WriteStandardText(std::FILE* stream, std::string_view text);
// Writes `text` to the console window the program runs in (Windows' CON),
// also when standard output goes elsewhere; false with errno set when there
// is none (a Linux program names no such window).
bool WriteConsoleWindow(std::string_view text);
// The login name of the user who runs the program; "?" when none is known.
std::string LoginName();

// Where the file name begins in `path`: after the last separator (on Windows
// `\` and `/` both separate, and "C:new.sqlite" is new.sqlite in drive C's
// current folder).
size_t FileNameStart(const std::string& path);
// A new, empty file of that name, never one that stood there (nor a link
// followed); false with errno set (EEXIST: the name is taken).
bool CreateNewFile(const std::string& name);
// The file's data on the disk (fsync).  False with the system's reason.
bool SyncFile(const std::string& path, std::string& reason);
// `temp` renamed over `path`, the folder's entry then on the disk.  False
// with the system's reason, and `busy` when another program holds `path`
// open (Windows renames over no open file: it is waited for a while first).
bool RenameOver(const std::string& temp, const std::string& path, bool& busy, std::string& reason);
// `temp` given the name `path` as well, unless a file has that name already
// (then that one stays, and it is no failure).  False with the reason.
bool LinkNewName(const std::string& temp, const std::string& path, std::string& reason);
// Whether a file can be renamed over one that a program holds open (not on
// Windows).
bool RenamesOverOpenFiles();
// The device and inode of the file `path` names, where the system has them
// (true); on Windows, where no file is renamed over an open one, false.
bool FileDeviceAndInode(const std::string& path, uint64_t& device, uint64_t& inode);
// Why `path` cannot name a file of this system (Windows: a device name, a
// character it forbids); empty when it can.
std::string PathProblem(const std::string& path);
// Runs `step` with the signals that end the program held back until it is
// over (Linux's SIGTERM, SIGHUP, SIGINT, SIGQUIT), for a step that must not
// be cut in two, such as making a temporary file and removing it again.
void WithEndingSignalsHeld(const std::function<void()>& step);

// The path of the file system for a UTF-8 name (Windows: a long one in the
// \\?\ form its calls take past 260 characters).
std::filesystem::path FileSystemPath(const std::string& utf8);
// The name by which a library that opens files by narrow (char) names
// reaches `path`: on Linux its UTF-8 name; on Windows, whose narrow calls
// read names in the ANSI code page, its short form when that is plain ASCII;
// empty when there is no such name.
std::string NarrowPath(const std::filesystem::path& path);
// Whether the program expands `argument` itself, as a shell does on Linux
// (Windows: a * or ? in its last part); then `names` are the files it names,
// none when nothing matches.
bool ExpandsArgument(const std::string& argument, std::vector<std::string>& names);
// "CON" or "NUL" when `path` is, by its bare name, Windows' console or its
// null device; empty otherwise (and always on Linux, where those are files
// under /dev).
std::string BareDeviceName(const std::string& path);

}  // namespace dz
