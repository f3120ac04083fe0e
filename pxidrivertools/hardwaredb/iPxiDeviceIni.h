// The common base of every hardware-description record: one INI description
// file, loaded and parsed, seen through a small virtual interface.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "pxidrivertools/inifile/cIniFile.h"

namespace nQXHALVEK100 {
namespace nQxPxiDriverTools_1_0 {

// Records are built empty (default constructor, no status record: allocate
// them with NewObjectWithStatusNoArgs), loaded once with Load and read-only
// afterwards. Every operation that takes a status record returns at once when
// it already holds an error.
class iPxiDeviceIni : public cIniFile {
 public:
  ~iPxiDeviceIni() override = default;

  // Loads the file with the flags the record class asks for
  // (kIniLoadOption0 from WantsLoadOption0, kIniLoadCaseSensitive from
  // WantsCaseSensitiveNames, the other bits as passed), then runs
  // ParseDescription.
  void Load(const char* path, uint32_t flags, tStatus& status) override;
  // Loaded and parsed exactly once: the wide Load ends in the narrow one.
  void Load(const wchar_t* path, uint32_t flags, tStatus& status) override;

  // The narrow Load for a file of a folder held open (see
  // cIniFile::LoadInFolder), as a scan of the folder loads its files.
  void LoadInFolder(nQXKAVO000::tOsFolder folder, std::string&& path, size_t nameOffset, tStatus& status);

  // The same for description text in memory (for tools that hold the text
  // rather than a file): loaded with the record's flags, then parsed.
  void LoadDescriptionText(const char* text, size_t length, tStatus& status);

  // The two strings by which the database files the record.
  virtual void GetVendor(std::string& out, tStatus& status) const = 0;
  virtual void GetModel(std::string& out, tStatus& status) const = 0;
  // Whether this library can monitor the product; never fails.
  virtual bool SupportsHalvek() const;
  // Reads what the class keeps and checks that the file is a description of
  // the class's kind; records an error if not.
  virtual void ParseDescription(tStatus& status) = 0;
  // Whether the record's loads set kIniLoadOption0.
  virtual bool WantsLoadOption0() const;
  // True: names match case-sensitively; false: in any letter case.
  virtual bool WantsCaseSensitiveNames() const;

 protected:
  iPxiDeviceIni() = default;

  uint32_t LoadFlagsFor(uint32_t flags) const;

  // Support flags read on a private status record: a missing, blank or
  // unreadable key means "not supported"; otherwise value != 0.
  bool ReadSignedSupportFlag(const char* section, const char* key) const;
  bool ReadUnsignedSupportFlag(const char* section, const char* key) const;

  // A Yes/No key: exactly "Yes" is true and "No" false. A missing key gives
  // false and the status record is cleared; any other value records
  // QXHALVEK_ERROR_INI_BAD_FORM.
  void ReadYesNo(const char* section, const char* key, bool* out, tStatus& status) const;

  // An optional string list: a missing key appends nothing and the status
  // record is cleared.
  void GetOptionalStringList(const char* section, const char* key, std::list<std::string>& out,
                             tStatus& status) const;

  // Copies a member into the caller's string; QXHALVEK_ERROR_OUT_OF_MEMORY
  // when memory runs out.
  static void CopyMember(const std::string& member, std::string& out, tStatus& status);
};

}  // namespace nQxPxiDriverTools_1_0
}  // namespace nQXHALVEK100
