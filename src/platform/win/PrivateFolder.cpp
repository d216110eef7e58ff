#include "platform/PrivateFolder.h"

#include <aclapi.h>
#include <cerrno>
#include <vector>

#include "WinApi.h"
#include "platform/FileFaults.h"
#include "platform/Paths.h"

namespace platform {
namespace {

// The account that runs the program: its SID, copied out of the process's token; empty when
// the token cannot be read.
std::vector<unsigned char> accountSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    std::vector<unsigned char> sid;
    if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
        sid.resize(::GetLengthSid(user));
        ::CopySid(static_cast<DWORD>(sid.size()), sid.data(), user);
    }
    ::CloseHandle(token);
    return sid;
}

// Creates the folder owned by the account, with a protected list that grants the account full
// control and nobody anything, handed on to everything made inside. False with errno set.
bool createOwnerOnlyFolder(const std::wstring& name, PSID account) {
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(account);
    std::vector<unsigned char> aclBuffer(aclSize);
    auto* acl = reinterpret_cast<PACL>(aclBuffer.data());
    SECURITY_DESCRIPTOR descriptor{};
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                 FILE_ALL_ACCESS, account) ||
        !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&descriptor, account, FALSE) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        win::setErrnoFromLastError();
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    if (!::CreateDirectoryW(name.c_str(), &attributes)) {
        win::setErrnoFromLastError();
        return false;
    }
    return true;
}

// True when `acl` grants nobody but `account` anything, on the folder or on what is made in it;
// the system itself (LocalSystem), which can read every file anyway as root can on Linux, may
// have a grant too. A missing list grants everyone everything.
bool grantsOnlyTo(const ACL* acl, PSID account) {
    if (acl == nullptr) {
        return false;
    }
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    if (!::AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                    &system)) {
        return false;
    }
    struct FreeSid {
        PSID sid;
        ~FreeSid() { ::FreeSid(sid); }
    } freeSystem{system};
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(const_cast<ACL*>(acl), i, &entry)) {
            return false;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            continue; // takes away, grants nothing
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            return false; // object, callback or other kinds of grants: not ours
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        const PSID grantee = const_cast<DWORD*>(&allowed->SidStart);
        if (allowed->Mask != 0 && !::EqualSid(grantee, account) && !::EqualSid(grantee, system)) {
            return false;
        }
    }
    return true;
}

// What is at `name`, an existing entry: a real folder of the account, closed to everyone else.
PrivateFolder judgeExisting(const std::wstring& name, PSID account) {
    // The entry itself, not what a link or junction there leads to.
    HANDLE folder = ::CreateFileW(
        name.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        win::setErrnoFromLastError();
        return PrivateFolder::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PrivateFolder result = PrivateFolder::Failed;
    if (!::GetFileInformationByHandle(folder, &information)) {
        win::setErrnoFromLastError();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
               (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        result = PrivateFolder::NotPrivate;
    } else if (const DWORD error = ::GetSecurityInfo(
                   folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                   &owner, nullptr, &acl, nullptr, &descriptor);
               error != ERROR_SUCCESS) {
        ::SetLastError(error);
        win::setErrnoFromLastError();
    } else {
        const bool own = owner != nullptr && ::EqualSid(owner, account);
        result =
            own && grantsOnlyTo(acl, account) ? PrivateFolder::Ready : PrivateFolder::NotPrivate;
    }
    if (descriptor != nullptr) {
        ::LocalFree(descriptor);
    }
    ::CloseHandle(folder);
    return result;
}

} // namespace

// A new folder gets an owner-only list of its own instead of its parent's: a temporary folder
// that others may read must not open the archives to them. An existing one is accepted when it
// is a real folder, not a link or junction, owned by the account, whose list grants nobody else
// anything (but the system itself).
PrivateFolder makePrivateFolder(const Text& path) {
    Text name = path;
    while (name.size() > 1 && name.back() == kPathSeparator && !isRoot(name)) {
        name.pop_back();
    }
    if (faults::fails(FileOperation::CreateFolder)) {
        return PrivateFolder::Failed;
    }
    std::vector<unsigned char> account = accountSid();
    if (account.empty()) {
        win::setErrnoFromLastError();
        return PrivateFolder::Failed;
    }
    const std::wstring wideName = win::wide(name);
    if (createOwnerOnlyFolder(wideName, account.data())) {
        return PrivateFolder::Ready;
    }
    if (errno != EEXIST) {
        return PrivateFolder::Failed;
    }
    return judgeExisting(wideName, account.data());
}

} // namespace platform
