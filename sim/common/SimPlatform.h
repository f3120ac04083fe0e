// The little the model reader needs from the operating system.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qxsim {

// The value of QXSIM_SYSTEM, in the system's own form of text; empty when
// the variable is unset. On Windows the variable is read from the C
// runtime's copy (which _putenv_s changes) and then from the process
// environment.
std::filesystem::path::string_type ModelVariable();

// Whether QXSIM_SYSTEM still has the value `known`: on every call of every
// stand-in, so without a copy where the system allows.
bool ModelVariableIs(const std::filesystem::path::string_type& known);

// The file that a value of QXSIM_SYSTEM names; false for an empty value. On
// Windows a Unix path that does not exist as written is tried on Wine's drive
// Z:, which maps the Unix root.
bool ModelPathFromVariable(const std::filesystem::path::string_type& value, std::filesystem::path& path);

// True the first time this process asks with this key, false after. It
// holds across a stand-in that is unloaded and loaded again, as Windows does
// when the library releases its last session (Linux keeps stand-ins loaded).
bool FirstTimeInProcess(const std::string& key);

// A small file that several processes share, read and changed only under a
// lock on the file itself (shared to read, exclusive to change), so that two
// processes changing it at the same moment never lose one of the changes.
//
// ReadSharedFile: the whole text; false when the file does not exist or
// cannot be read.
bool ReadSharedFile(const std::filesystem::path& path, std::string& text);
// ChangeSharedFile: replaces the text with change(text), where text is empty
// for a file that does not exist yet. False, with the system's words in
// error, when the file cannot be made or written.
bool ChangeSharedFile(const std::filesystem::path& path, const std::function<std::string(const std::string&)>& change,
                      std::string& error);

}  // namespace qxsim
