// The controller's operating-system data on Windows: WMI over COM in the
// namespace "ROOT\CIMV2", one connection per read, and the administrator
// check with the thread's or process's token and an access check.
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <new>
#include <string>

#include "qxkavo/quarks/osSystem.h"
#include "qxkavo/quarks/osWmiData.h"

namespace nQXHALVEK100 {
namespace nQXKAVO000 {
namespace {

using tType = tWmiValue::tType;

// The query texts and property names are ASCII constants of this library.
std::wstring WidenAscii(const char* text) {
  std::wstring wide;
  for (; *text != '\0'; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

// A string of the system's own 8-bit code page.
std::string ToSystemCodePage(BSTR text) {
  const int length = static_cast<int>(SysStringLen(text));
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &narrow[0], size, nullptr, nullptr);
  return narrow;
}

tWmiValue FromVariant(const VARIANT& variant) {
  switch (V_VT(&variant)) {
    case VT_EMPTY:
    case VT_NULL:
      return tWmiValue::Null();
    case VT_BSTR:
      return tWmiValue::String(ToSystemCodePage(V_BSTR(&variant)));
    case VT_I1:
      return tWmiValue::Signed(tType::kInt8, V_I1(&variant));
    case VT_I2:
      return tWmiValue::Signed(tType::kInt16, V_I2(&variant));
    case VT_I4:
      return tWmiValue::Signed(tType::kInt32, V_I4(&variant));
    case VT_I8:
      return tWmiValue::Signed(tType::kInt64, V_I8(&variant));
    case VT_INT:
      return tWmiValue::Signed(tType::kInt, V_INT(&variant));
    case VT_UI1:
      return tWmiValue::Unsigned(tType::kUInt8, V_UI1(&variant));
    case VT_UI2:
      return tWmiValue::Unsigned(tType::kUInt16, V_UI2(&variant));
    case VT_UI4:
      return tWmiValue::Unsigned(tType::kUInt32, V_UI4(&variant));
    case VT_UI8:
      return tWmiValue::Unsigned(tType::kUInt64, V_UI8(&variant));
    case VT_UINT:
      return tWmiValue::Unsigned(tType::kUInt, V_UINT(&variant));
    default: {
      tWmiValue other;
      other.type = tType::kOther;
      return other;
    }
  }
}

template <typename tInterface>
void Release(tInterface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// A WMI object released at the end of its scope.
struct tObject {
  IWbemClassObject* pointer = nullptr;
  tObject() = default;
  tObject(const tObject&) = delete;
  tObject& operator=(const tObject&) = delete;
  ~tObject() { Release(pointer); }
};

// A BSTR freed at the end of its scope.
class tBstr {
 public:
  explicit tBstr(const wchar_t* text) : text_(SysAllocString(text)) {}
  ~tBstr() { SysFreeString(text_); }
  tBstr(const tBstr&) = delete;
  tBstr& operator=(const tBstr&) = delete;
  BSTR Get() const { return text_; }

 private:
  BSTR text_;
};

// Everything the administrator check builds, freed once on every path.
struct tAdministratorCheck {
  HANDLE token = nullptr;
  HANDLE impersonation = nullptr;
  PSID administrators = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL accessList = nullptr;

  ~tAdministratorCheck() {
    if (accessList != nullptr) LocalFree(accessList);
    if (descriptor != nullptr) LocalFree(descriptor);
    if (administrators != nullptr) FreeSid(administrators);
    if (impersonation != nullptr) CloseHandle(impersonation);
    if (token != nullptr) CloseHandle(token);
  }

  bool OpenToken() {
    if (OpenThreadToken(GetCurrentThread(), TOKEN_DUPLICATE | TOKEN_QUERY, TRUE, &token)) return true;
    if (GetLastError() != ERROR_NO_TOKEN) return false;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &token) != FALSE;
  }

  // A descriptor that grants the access rights 1 and 2 (mask 3) to the
  // Administrators group only, so that the access check below, which asks for
  // right 1, succeeds for the group's members alone.
  bool BuildDescriptor() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators)) {
      return false;
    }
    descriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (descriptor == nullptr || !InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
    const DWORD accessListSize = GetLengthSid(administrators) + 16;  // ACL header and one access-allowed entry
    accessList = static_cast<PACL>(LocalAlloc(LPTR, accessListSize));
    if (accessList == nullptr || !InitializeAcl(accessList, accessListSize, ACL_REVISION2)) return false;
    if (!AddAccessAllowedAce(accessList, ACL_REVISION2, 3, administrators)) return false;
    if (!SetSecurityDescriptorDacl(descriptor, TRUE, accessList, FALSE)) return false;
    if (!SetSecurityDescriptorGroup(descriptor, administrators, FALSE)) return false;
    if (!SetSecurityDescriptorOwner(descriptor, administrators, FALSE)) return false;
    return IsValidSecurityDescriptor(descriptor) != FALSE;
  }
};

class tComWmiDataProvider final : public iWmiDataProvider {
 public:
  ~tComWmiDataProvider() override { Release(services_); }

  tApartmentOutcome InitializeApartment() override {
    const HRESULT result = CoInitialize(nullptr);
    if (result == RPC_E_CHANGED_MODE) return tApartmentOutcome::kChangedMode;
    return SUCCEEDED(result) ? tApartmentOutcome::kInitialised : tApartmentOutcome::kFailed;
  }

  void UninitializeApartment() override { CoUninitialize(); }

  tWmiOutcome Connect() override {
    Release(services_);
    IWbemLocator* locator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(&locator)))) {
      return tWmiOutcome::kLocatorFailed;
    }
    const tBstr space(L"ROOT\\CIMV2");
    if (space.Get() == nullptr) {
      Release(locator);
      return tWmiOutcome::kOutOfMemory;
    }
    if (FAILED(locator->ConnectServer(space.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services_))) {
      services_ = nullptr;
      Release(locator);
      return tWmiOutcome::kConnectFailed;
    }
    if (FAILED(CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
      Release(services_);
      Release(locator);
      return tWmiOutcome::kSecurityFailed;
    }
    Release(locator);
    return tWmiOutcome::kOk;
  }

  void Disconnect() override { Release(services_); }

  tWmiOutcome ReadInstance(const tWmiQuery& query, uint32_t position, const char* const* properties, size_t count,
                           tWmiValue* values) override {
    try {
      for (size_t i = 0; i < count; ++i) values[i] = tWmiValue();
      if (services_ == nullptr) return tWmiOutcome::kQueryFailed;
      tObject object;
      const tWmiOutcome outcome = StepTo(query.text, position, &object.pointer);
      if (outcome != tWmiOutcome::kOk) return outcome;
      for (size_t i = 0; i < count; ++i) {
        const std::wstring name = WidenAscii(properties[i]);
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(object.pointer->Get(name.c_str(), 0, &value, nullptr, nullptr))) {
          try {
            values[i] = FromVariant(value);
          } catch (...) {
            VariantClear(&value);
            throw;
          }
        }
        VariantClear(&value);
      }
      return tWmiOutcome::kOk;
    } catch (const std::bad_alloc&) {
      return tWmiOutcome::kOutOfMemory;
    }
  }

  bool GetOsVersion(uint32_t* major, uint32_t* minor) override { return OsGetVersion(major, minor); }

  bool CheckAdministrator(bool* isAdministrator) override {
    tAdministratorCheck check;
    if (!check.OpenToken()) return false;
    if (!DuplicateToken(check.token, SecurityImpersonation, &check.impersonation)) return false;
    if (!check.BuildDescriptor()) return false;
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    PRIVILEGE_SET privileges = {};
    DWORD privilegesLength = sizeof privileges;  // 20 bytes
    DWORD granted = 0;
    BOOL accessGranted = FALSE;
    *isAdministrator = AccessCheck(check.descriptor, check.impersonation, 1, &mapping, &privileges,
                                   &privilegesLength, &granted, &accessGranted) != FALSE &&
                       accessGranted != FALSE;
    return true;
  }

 private:
  // Runs the query and returns the object at the 0-based position.
  tWmiOutcome StepTo(const std::string& text, uint32_t position, IWbemClassObject** found) {
    const tBstr language(L"WQL");
    const tBstr queryText(WidenAscii(text.c_str()).c_str());
    if (language.Get() == nullptr || queryText.Get() == nullptr) return tWmiOutcome::kOutOfMemory;
    IEnumWbemClassObject* enumerator = nullptr;
    if (FAILED(services_->ExecQuery(language.Get(), queryText.Get(),
                                    WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY, nullptr, &enumerator))) {
      return tWmiOutcome::kQueryFailed;
    }
    tWmiOutcome outcome = tWmiOutcome::kOk;
    for (uint32_t index = 0;; ++index) {
      IWbemClassObject* object = nullptr;
      ULONG returned = 0;
      const HRESULT result = enumerator->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
      if (FAILED(result) || result == WBEM_S_TIMEDOUT) {
        Release(object);
        outcome = tWmiOutcome::kEnumerationFailed;
        break;
      }
      if (returned == 0 || object == nullptr) {
        outcome = tWmiOutcome::kNoInstance;
        break;
      }
      if (index == position) {
        *found = object;
        break;
      }
      Release(object);
    }
    Release(enumerator);
    return outcome;
  }

  IWbemServices* services_ = nullptr;  // the connection of the current read
};

}  // namespace

iWmiDataProvider* OsNewWmiDataProvider() { return new (std::nothrow) tComWmiDataProvider(); }

}  // namespace nQXKAVO000
}  // namespace nQXHALVEK100
