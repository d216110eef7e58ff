/*
 * Checks TextFile, which opens a file to read, truncate or append and converts line ends: a
 * written '\n' becomes "\r\n", a read "\r\n" becomes '\n', and a lone '\r' stays. Each test gets a
 * fresh temporary folder. readAll reads in chunks of a chosen size, so a "\r\n" split between two
 * reads is covered. seek and tell count bytes of the file.
 */
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include "support/Fifo.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

using platform::TextFile;
using testsupport::readBytes;
using testsupport::writeBytes;

class TextFiles : public testing::Test {
protected:
    testsupport::TempFolder folder;
    // Declared after folder, so folder is constructed first and file() has a folder to name.
    const std::string path = folder.file("log.txt");

    std::string readAll(std::size_t chunk) {
        auto file = TextFile::open(path, TextFile::Mode::Read);
        std::string text;
        std::string buffer(chunk, '\0');
        while (const std::size_t n = file->read(buffer.data(), chunk)) {
            text.append(buffer.data(), n);
        }
        return text;
    }
};

TEST_F(TextFiles, WritingTurnsLineFeedsIntoCrLf) {
    auto file = TextFile::open(path, TextFile::Mode::Truncate);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->write("first\nsecond"));
    // A call holding only line feeds converts too, so no earlier text on the line is needed.
    EXPECT_TRUE(file->write("\n\n"));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(readBytes(path), "first\r\nsecond\r\n\r\n");
}

TEST_F(TextFiles, AppendAddsAndTruncateEmpties) {
    writeBytes(path, "old\r\n");
    TextFile::open(path, TextFile::Mode::Append)->write("new\n");
    EXPECT_EQ(readBytes(path), "old\r\nnew\r\n");
    TextFile::open(path, TextFile::Mode::Truncate)->write("only\n");
    EXPECT_EQ(readBytes(path), "only\r\n");
}

TEST_F(TextFiles, ReadingTurnsCrLfIntoOneLineFeedWhateverTheChunks) {
    writeBytes(path, "a\r\nb\rc\r\n\r\nend\r");
    // With chunks of 1, every "\r" and its "\n" arrive in separate reads yet still give one '\n';
    // the last "\r" ends the file and stays.
    for (const std::size_t chunk : {1u, 2u, 3u, 64u}) {
        EXPECT_EQ(readAll(chunk), "a\nb\rc\n\nend\r") << "chunks of " << chunk;
    }
}

TEST_F(TextFiles, SeekAndTellCountBytesOfTheFile) {
    writeBytes(path, "x\r\ny\r\n");
    auto file = TextFile::open(path, TextFile::Mode::Read);
    ASSERT_TRUE(file->seek(0, TextFile::Origin::End));
    EXPECT_EQ(file->tell(), 6);
    ASSERT_TRUE(file->seek(1, TextFile::Origin::Begin));
    char buffer[8];
    // Four bytes of the file remain; as text they are two line feeds around the y.
    EXPECT_EQ(file->read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "\ny\n");
    // tell counts file bytes: after three characters read from offset 1 it reports the end, 6, not
    // 1 + 3 = 4.
    EXPECT_EQ(file->tell(), 6);
}

TEST_F(TextFiles, ReadingDeliversNulBytesLikeAnyOther) {
    writeBytes(path, std::string("a\0b\r\n\0", 6));
    EXPECT_EQ(readAll(4), std::string("a\0b\n\0", 5));
}

TEST_F(TextFiles, WhatIsNoRegularFileDoesNotOpenAndNothingWaits) {
#ifdef _WIN32
    GTEST_SKIP() << testsupport::kNoNamedPipes;
#else
    testsupport::Fifo lonely(folder.file("lonely"));
    testsupport::Fifo busy(folder.file("busy"), true);
    // path was never written, so there is nothing to read.
    EXPECT_FALSE(TextFile::open(path, TextFile::Mode::Read));
    for (const auto mode :
         {TextFile::Mode::Read, TextFile::Mode::Truncate, TextFile::Mode::Append}) {
        // Truncate and Append do not create a missing folder either.
        EXPECT_FALSE(TextFile::open(folder.file("no/log.txt"), mode));
        EXPECT_FALSE(TextFile::open(folder.path(), mode));
        EXPECT_FALSE(TextFile::open(lonely.path(), mode));
        EXPECT_FALSE(TextFile::open(busy.path(), mode));
    }
    // The Fifo watchdogs stayed quiet, which the test takes as no open having waited on a pipe.
    EXPECT_FALSE(lonely.watchdogFired());
    EXPECT_FALSE(busy.watchdogFired());
#endif
}
