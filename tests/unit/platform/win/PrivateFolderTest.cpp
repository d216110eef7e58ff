// The private work folder on Windows: made with an access list of its own that only the account
// holds, and an existing one used only when it is the account's and its list grants nobody else
// anything. The lists are read back with the system's own calls.
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TempFolder.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

using platform::makePrivateFolder;
using platform::PrivateFolder;

namespace fs = std::filesystem;

namespace {

// The account's SID in its text form (S-1-5-21-...).
std::wstring accountSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    ::CloseHandle(token);
    wchar_t* text = nullptr;
    EXPECT_TRUE(::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// The folder's owner and access list in SDDL, as the system reads them back; with the owner
// written as "me" when it is the account.
std::wstring securityOf(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read =
        ::GetNamedSecurityInfoW(fs::path(path).wstring().c_str(), SE_FILE_OBJECT,
                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &descriptor);
    EXPECT_EQ(read, static_cast<DWORD>(ERROR_SUCCESS)) << path;
    if (read != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    ::ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text,
        nullptr);
    ::LocalFree(descriptor);
    std::wstring sddl = text != nullptr ? text : L"";
    ::LocalFree(text);
    for (const std::wstring me = accountSid();;) {
        const auto at = sddl.find(me);
        if (at == std::wstring::npos) {
            return sddl;
        }
        sddl.replace(at, me.size(), L"me");
    }
}

// Makes a folder with the owner and list that `sddl` gives ("me" for the account); false when
// the system refuses that owner.
bool makeFolderWith(const std::string& path, std::wstring sddl) {
    for (const std::wstring me = accountSid();;) {
        const auto at = sddl.find(L"me");
        if (at == std::wstring::npos) {
            break;
        }
        sddl.replace(at, 2, me);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = ::CreateDirectoryW(fs::path(path).wstring().c_str(), &attributes);
    ::LocalFree(descriptor);
    return made;
}

// True when the file system keeps a folder's own access list as it was given (Windows' NTFS).
// Wine here shows a list made from the permission bits instead (the owner's, the system's, and
// everyone's for o+r), into which it turned the given list.
bool keepsAccessLists(const testsupport::TempFolder& parent) {
    const std::string probe = parent.file("probe");
    const bool kept = makeFolderWith(probe, L"O:meD:P(A;;FA;;;me)") &&
                      securityOf(probe) == L"O:meD:P(A;;FA;;;me)";
    fs::remove_all(probe);
    return kept;
}

TEST(WindowsPrivateFolder, IsMadeWithAListOfItsOwnThatOnlyTheAccountHolds) {
    testsupport::TempFolder parent;
    const std::string path = parent.file("work");
    EXPECT_EQ(makePrivateFolder(path + "\\"), PrivateFolder::Ready);
    ASSERT_TRUE(fs::is_directory(path));
    EXPECT_EQ(makePrivateFolder(path), PrivateFolder::Ready) << "and used again";
    testsupport::writeBytes(path + "\\archive.zip", "x");
    if (!keepsAccessLists(parent)) {
        // What the permission bits show: the account's and the system's grants, nobody else's.
        EXPECT_EQ(securityOf(path), L"O:meD:(A;OICI;FA;;;SY)(A;OICI;FA;;;me)");
        GTEST_SKIP() << "wine here keeps no access lists of their own (it shows lists made from "
                        "the permission bits): only the owner and the bits were checked";
    }
    // Owner the account; the list protected from the parent's, one grant of full control to the
    // account, handed on to files and folders made inside.
    EXPECT_EQ(securityOf(path), L"O:meD:P(A;OICI;FA;;;me)");
    EXPECT_EQ(securityOf(path + "\\archive.zip"), L"O:meD:(A;ID;FA;;;me)");
}

// What someone else may have put at the name is used only when it is the account's own folder
// whose list grants nobody else anything; nothing there is changed. Where the file system keeps
// no access lists, only what the permission bits can show is tried.
TEST(WindowsPrivateFolder, WhatIsAlreadyThereIsUsedOnlyWhenItIsPrivate) {
    testsupport::TempFolder parent;
    const bool listsKept = keepsAccessLists(parent);
    const std::string path = parent.file("work");
    struct Case {
        const char* what;
        const wchar_t* sddl;
        PrivateFolder expected;
        bool inPermissionBits = false; // shown where the file system keeps no access lists
        bool givenAway = false; // another owner: only with the privilege to give folders away
    };
    const std::vector<Case> cases = {
        {"the account's own closed folder", L"O:meD:P(A;OICI;FA;;;me)", PrivateFolder::Ready, true},
        {"one that the system may enter too", L"O:meD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;me)",
         PrivateFolder::Ready, true},
        {"one that also denies everyone else", L"O:meD:P(D;OICI;FA;;;WD)(A;OICI;FA;;;me)",
         PrivateFolder::Ready},
        {"one that everyone may read", L"O:meD:P(A;OICI;FA;;;me)(A;OICI;FR;;;WD)",
         PrivateFolder::NotPrivate, true},
        {"one whose files the users would get", L"O:meD:P(A;OICI;FA;;;me)(A;OICIIO;FA;;;BU)",
         PrivateFolder::NotPrivate},
        {"one without an access list, open to all", L"O:meD:NO_ACCESS_CONTROL",
         PrivateFolder::NotPrivate},
        {"one of the administrators", L"O:BAD:P(A;OICI;FA;;;me)", PrivateFolder::NotPrivate, false,
         true},
    };
    std::string notShown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!listsKept && !c.inPermissionBits) {
            notShown += std::string(notShown.empty() ? "" : "; ") + c.what;
            continue;
        }
        fs::remove_all(path);
        if (!makeFolderWith(path, c.sddl)) {
            if (!c.givenAway) {
                ADD_FAILURE() << "the folder could not be made with " << fs::path(c.sddl).string();
            }
            continue; // this account may not give a folder away
        }
        const std::wstring before = securityOf(path);
        EXPECT_EQ(makePrivateFolder(path), c.expected) << fs::path(before).string();
        EXPECT_EQ(securityOf(path), before) << "unchanged";
    }

    fs::remove_all(path);
    testsupport::writeBytes(path, "x");
    EXPECT_EQ(makePrivateFolder(path), PrivateFolder::NotPrivate) << "a file";
    if (!notShown.empty()) {
        std::printf("Not tried, since wine here keeps no access lists of their own (it shows "
                    "lists made from the permission bits): %s\n",
                    notShown.c_str());
    }
}

TEST(WindowsPrivateFolder, WithoutItsParentItFailsAndSaysWhy) {
    testsupport::TempFolder parent;
    errno = 0;
    EXPECT_EQ(makePrivateFolder(parent.file("missing\\work")), PrivateFolder::Failed);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
