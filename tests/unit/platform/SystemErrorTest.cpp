#include "platform/SystemError.h"

#include <cerrno>

#include <gtest/gtest.h>

using platform::cz;
using platform::systemReason;

TEST(SystemError, NamesTheReasonInCzechAndNeverNothing) {
    EXPECT_EQ(systemReason(ENOSPC), cz("na disku není dost místa"));
    EXPECT_EQ(systemReason(EACCES), cz("přístup byl odepřen"));
    EXPECT_EQ(systemReason(EROFS), cz("systém souborů je jen pro čtení"));
    // Without a wording of its own: the number and the C library's text.
    EXPECT_EQ(systemReason(EPIPE), cz("chyba systému ") + std::to_string(EPIPE) + " (Broken pipe)");
}
