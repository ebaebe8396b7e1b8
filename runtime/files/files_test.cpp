// The file services on the in-memory disk: the file table and the listing's
// entries. Lines, records and the disk conditions are in file_lines_test.cpp,
// file_records_test.cpp and file_disk_test.cpp, on the fixture of
// runtime/testing/files_fixture.h; what only real folders show is in
// platform/posix/posix_folders_test.cpp.
#include "runtime/files/files.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/testing/files_fixture.h"
#include "runtime/testing/error_of.h"

namespace runtime {
namespace {

using testing::errorOf;
using testing::FilesTest;
using namespace std::string_literals;
using platform::kNoDrive;

// --- the file table ----------------------------------------------------------

TEST_F(FilesTest, FileNumbersAndOpenFilesAreChecked) {
  // The case that opens B:IN.TXT needs this drive: on a missing one, listing the folder raises
  // DiskNotReady before the open can succeed.
  disk_.makeDrive('B');
  disk_.writeFile("A/IN.TXT", "x\r\n");
  struct Case {
    const char* what;
    std::function<void()> operation;
    // Empty when the operation must succeed, so a row can also be there just to set up the rows
    // after it.
    std::optional<ErrorCode> error;
  };
  // The rows are one sequence on the same file table, so their order matters. A refused open
  // leaves its number free, because openFile fills the slot as its last step: number 2 is refused
  // twice for A:IN.TXT, which 127 holds, and is then taken by B:IN.TXT. The second reader passes
  // because names are compared with the open files for Output only. Record lengths are checked
  // before the disk is touched, so 9 is still free for length 32767.
  const Case cases[] = {
      {"number 0", [&] { files_.openFile(0, "A:IN.TXT", FileMode::Input); },
       ErrorCode::BadFileNumber},
      {"number 128", [&] { files_.openFile(128, "A:IN.TXT", FileMode::Input); },
       ErrorCode::BadFileNumber},
      {"number -1", [&] { files_.openFile(-1, "A:IN.TXT", FileMode::Output); },
       ErrorCode::BadFileNumber},
      {"number 127", [&] { files_.openFile(127, "A:IN.TXT", FileMode::Input); }, std::nullopt},
      {"number 127 again", [&] { files_.openFile(127, "A:OTHER.TXT", FileMode::Output); },
       ErrorCode::FileAlreadyOpen},
      {"output of a file open as input", [&] { files_.openFile(2, "a:in.txt", FileMode::Output); },
       ErrorCode::FileAlreadyOpen},
      {"output of the same file after the cut",
       [&] { files_.openFile(2, "A:IN.TXT.DIF", FileMode::Output); }, ErrorCode::FileAlreadyOpen},
      {"the same name on another drive", [&] { files_.openFile(2, "B:IN.TXT", FileMode::Output); },
       std::nullopt},
      {"output of that one again", [&] { files_.openFile(3, "b:In.Txt", FileMode::Output); },
       ErrorCode::FileAlreadyOpen},
      {"a second reader is allowed", [&] { files_.openFile(4, "A:IN.TXT", FileMode::Input); },
       std::nullopt},
      {"reading a number not open", [&] { files_.readLine(5); }, ErrorCode::BadFileNumber},
      {"at end of a number not open", [&] { files_.atEnd(128); }, ErrorCode::BadFileNumber},
      {"writing a number not open", [&] { files_.writeText(5, "x"); }, ErrorCode::BadFileNumber},
      {"a record of a number not open", [&] { files_.readRecord(0, 1); }, ErrorCode::BadFileNumber},
      {"a record byte of a number not open", [&] { files_.readRecordByte(5, 1); },
       ErrorCode::BadFileNumber},
      {"a byte to a number not open", [&] { files_.writeByte(5, 'x'); }, ErrorCode::BadFileNumber},
      {"closing a number not open", [&] { files_.closeFile(5); }, std::nullopt},
      {"closing a number out of range", [&] { files_.closeFile(200); }, std::nullopt},
      // modes
      {"writing to an input file", [&] { files_.writeText(127, "x"); }, ErrorCode::BadFileMode},
      {"a record of an input file", [&] { files_.readRecord(127, 1); }, ErrorCode::BadFileMode},
      {"a record byte of an input file", [&] { files_.readRecordByte(127, 1); },
       ErrorCode::BadFileMode},
      {"a byte to an input file", [&] { files_.writeByte(127, 'x'); }, ErrorCode::BadFileMode},
      {"reading an output file", [&] { files_.readLine(2); }, ErrorCode::BadFileMode},
      {"at end of an output file", [&] { files_.atEnd(2); }, ErrorCode::BadFileMode},
      {"record length 0", [&] { files_.openFile(9, "A:R.DAT", FileMode::Record, 0); },
       ErrorCode::IllegalFunctionCall},
      {"record length 32768", [&] { files_.openFile(9, "A:R.DAT", FileMode::Record, 32768); },
       ErrorCode::IllegalFunctionCall},
      {"record file", [&] { files_.openFile(9, "A:R.DAT", FileMode::Record, 32767); },
       std::nullopt},
      {"reading lines of a record file", [&] { files_.readLine(9); }, ErrorCode::BadFileMode},
      {"writing to a record file", [&] { files_.writeText(9, "x"); }, ErrorCode::BadFileMode},
      {"a byte to a record file", [&] { files_.writeByte(9, 'x'); }, ErrorCode::BadFileMode},
      // once closed, a number is free again
      {"close", [&] { files_.closeFile(127); }, std::nullopt},
      {"reading it", [&] { files_.readLine(127); }, ErrorCode::BadFileNumber},
      {"reopening it", [&] { files_.openFile(127, "A:IN.TXT", FileMode::Input); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A failed expectation does not stop the loop, so one wrong row can make later rows fail too;
    // the first failure is the one to look at.
    EXPECT_EQ(errorOf(c.operation), c.error);
  }
}

// Follows one mixed-case host file through all three modes, so each step depends on what the steps
// before it left on the disk.
TEST_F(FilesTest, OpeningFindsCreatesAndReplacesByTheHostRules) {
  disk_.writeFile("A/Quotes.Txt", "old contents that are longer\r\n");
  disk_.writeFile("B/lower.dat", "from b\r\n");
  disk_.writeFile("ROOT.TXT", "in the working folder\r\n");

  // Found without regard to case, in the drive folder or the working folder.
  files_.openFile(1, "A:QUOTES.TXT", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "old contents that are longer");
  // Number 1 is used again by the next open, which would raise FileAlreadyOpen if the slot were
  // still taken.
  files_.closeFile(1);
  files_.openFile(1, "B:LOWER.DAT", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "from b");
  files_.closeFile(1);
  // With no drive letter the name is looked up in the working folder, where ROOT.TXT was stored
  // without a folder in its path.
  files_.openFile(1, "root.txt", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "in the working folder");
  files_.closeFile(1);

  // Input needs the file; output and record create it under the upper-case name.
  EXPECT_EQ(errorOf([&] { files_.openFile(1, "A:MISSING.TXT", FileMode::Input); }),
            ErrorCode::FileNotFound);
  // Number 1 can be used at once: the input open refused above raised before anything was put in
  // the table.
  files_.openFile(1, "a:new.dif", FileMode::Output);
  files_.openFile(2, "a:fresh.rec", FileMode::Record);
  // The whole list is compared, so it also shows that the refused open of MISSING.TXT created
  // nothing.
  EXPECT_EQ(hostNames('A'), (std::vector<std::string>{"FRESH.REC", "NEW.DIF", "Quotes.Txt"}));
  EXPECT_EQ(disk_.readFile("A/FRESH.REC"), "");  // created empty
  files_.closeAll();

  // An existing file is replaced under its own spelling.
  files_.openFile(1, "A:quotes.TXT", FileMode::Output);
  files_.writeText(1, "new", LineEnd::Yes);
  files_.closeFile(1);
  EXPECT_EQ(hostNames('A'), (std::vector<std::string>{"FRESH.REC", "NEW.DIF", "Quotes.Txt"}));
  // The text and its line end are 5 bytes and the end mark makes 6; the record is written whole,
  // which leaves 128 - 6 = 122 bytes. They are zeros because the record buffer is zeroed at the
  // open and this file has only one record.
  EXPECT_EQ(disk_.readFile("A/Quotes.Txt"), "new\r\n\x1A" + std::string(122, '\0'));

  // Record mode keeps what is there.
  files_.openFile(1, "A:QUOTES.TXT", FileMode::Record, 3);
  // Records of 3 bytes count from 1, so record 1 is bytes 0 to 2, the text without its line end.
  EXPECT_EQ(files_.readRecord(1, 1), "new");
  files_.closeFile(1);
  // The size is still that one record: Update does not empty the file, and closing a record file
  // adds no end mark.
  EXPECT_EQ(disk_.readFile("A/Quotes.Txt").size(), 128u);
}

// Which host file a name opens: one spelled as the name in any case, never
// one whose name the 8.3 form would cut, and of several spellings the first
// in byte order. A file holds its own host name, so the one read shows.
TEST(FilesNames, TheHostFileANameOpensIsItsSpellingInAnyCase) {
  // A host name of printable ASCII must equal the whole text of the name once its letters are
  // raised. LONGNAMES.TXT is one character longer than LONGNAME.TXT, so it does not match,
  // although cutting it to 8 would give the same stem. The UTF-8 name takes the other path: it is
  // parsed, and its stem and extension are compared. Among several spellings MIXED.DAT wins, since
  // upper-case letters come before lower-case ones in byte order.
  const struct {
    const char* what;
    std::vector<std::string> hostNames;
    const char* name;
    std::string opens;  // the host name read, or "" for 53
  } cases[] = {
      {"another case", {"quotes.dif"}, "A:QUOTES.DIF", "quotes.dif"},
      {"mixed case", {"QuOtEs.DiF"}, "A:quotes.dif", "QuOtEs.DiF"},
      {"no extension", {"readme"}, "A:README", "readme"},
      {"a stem that would be cut", {"LONGNAMES.TXT"}, "A:LONGNAME.TXT", ""},
      {"an extension that would be cut", {"DATA.TEXT"}, "A:DATA.TEX", ""},
      {"a dot and no extension", {"DATA."}, "A:DATA", ""},
      {"a second extension", {"DATA.TXT.DIF"}, "A:DATA.TXT", ""},
      {"a longer name with the name in it", {"XQUOTES.DIF", "QUOTES.DIFF"}, "A:QUOTES.DIF", ""},
      {"several spellings", {"Mixed.Dat", "mixed.dat", "MIXED.DAT"}, "A:mixed.dat", "MIXED.DAT"},
      {"signs", {"a-b_c~1.$$$"}, "A:A-B_C~1.$$$", "a-b_c~1.$$$"},
      {"a code above 127 in UTF-8", {"caf\xC3\xA9.txt"}, "A:CAF\x82.TXT", "caf\xC3\xA9.txt"},
      {"the same in ASCII is another name", {"cafe.txt"}, "A:CAF\x82.TXT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets its own disk, so a host name from one row cannot answer for another. The disk
    // is declared before the Files that keeps a reference to it, and so outlives it.
    testing::MemoryFolders disk;
    disk.makeDrive('A');
    for (const std::string& hostName : c.hostNames) disk.writeFile("A/" + hostName, hostName);
    Files files(disk);
    if (c.opens.empty()) {
      EXPECT_EQ(errorOf([&] { files.openFile(1, c.name, FileMode::Input); }),
                ErrorCode::FileNotFound);
      // Number 1 was never opened in this row, so there is nothing to read or close.
      continue;
    }
    files.openFile(1, c.name, FileMode::Input);
    EXPECT_EQ(files.readLine(1), c.opens);
    files.closeFile(1);
  }
}

// openFile lists the drive folder before it looks at the mode, so a missing drive gives the same
// error for all three. readSide lets that error through, as it changes only DiskFull.
TEST_F(FilesTest, MissingDrivesAreNotReady) {
  struct Case {
    std::string name;
    FileMode mode;
  };
  const Case cases[] = {
      {"B:X.TXT", FileMode::Input},
      {"B:X.TXT", FileMode::Output},
      {"B:X.TXT", FileMode::Record},
      {"LPT1:X", FileMode::Output},  // no drive letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(errorOf([&] { files_.openFile(1, c.name, c.mode); }), ErrorCode::DiskNotReady);
    // Does nothing when the open was refused as expected. If one did succeed, this frees number 1,
    // so that the next row is not refused for the wrong reason.
    files_.closeAll();
  }
  EXPECT_EQ(errorOf([&] { files_.listEntries("B:*.*"); }), ErrorCode::DiskNotReady);
  // Output and Record create files, but neither may create the drive.
  EXPECT_FALSE(disk_.hasDrive('B'));
}

TEST_F(FilesTest, NamesNeverLeaveTheDriveFolder) {
  // Lies in the working folder, just outside drive A, where a name that climbed out of the drive
  // would find it or overwrite it.
  disk_.writeFile("OUTSIDE.TXT", "outside\r\n");
  // The name with a code 0 needs the s suffix: as a plain literal it would end at that code and
  // become A:X, a valid name.
  const std::string attempts[] = {
      "A:../OUTSIDE.TXT",
      "A:..\\OUTSIDE.TXT",
      "A:..",
      "/etc/passwd",
      "A:\\x",
      "A:SUB/INNER.TXT",
      "A:SUB\\INNER.TXT",
      "A:X\0/../OUTSIDE.TXT"s,
      "A:A:OUTSIDE.TXT",
      "A:*.TXT",
      "A:.",
  };
  for (const std::string& name : attempts) {
    SCOPED_TRACE(::testing::PrintToString(name));
    for (FileMode mode : {FileMode::Input, FileMode::Output, FileMode::Record}) {
      // The name is parsed before any call to the host, so the error is the same in every mode,
      // and number 1 stays free for the next attempt.
      EXPECT_EQ(errorOf([&] { files_.openFile(1, name, mode); }), ErrorCode::BadFileName);
    }
  }
  // Raising the right error is not enough: the disk must also be as it was, with nothing replaced,
  // and nothing created in either folder.
  EXPECT_EQ(disk_.readFile("OUTSIDE.TXT"), "outside\r\n");
  EXPECT_EQ(hostNames('A'), std::vector<std::string>{});
  EXPECT_EQ(hostNames(kNoDrive), std::vector<std::string>{"OUTSIDE.TXT"});
}

TEST_F(FilesTest, SameFileFollowsTheNameRules) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  // No file is made for these, because sameFile only parses the two names. VERYLONGNAME is cut to
  // VERYLONG, and XYZ.TXT.DIF loses its second extension. A:../X differs even from itself, since a
  // name that does not parse equals nothing.
  const Case cases[] = {
      {"A:QUOTES.TXT", "a:quotes.txt", true},
      {"A:XYZ.TXT.DIF", "A:XYZ.TXT", true},
      {"A:VERYLONGNAME.TXT", "A:VERYLONG.TXT", true},
      {"A:QUOTES .TXT", "A:QUOTES.TXT", true},
      {"A:QUOTES.TXT", "B:QUOTES.TXT", false},
      {"A:QUOTES.TXT", "QUOTES.TXT", false},
      {"A:QUOTES.TXT", "A:QUOTES.DIF", false},
      {"A:QUOTES", "A:QUOTES.", true},
      {"A:../X", "A:../X", false},  // not valid names: never the same, never an error
      {"AB:X", "AB:X", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(files_.sameFile(c.a, c.b), c.same);
    // Asked both ways round, as the answer must not depend on the order of the names.
    EXPECT_EQ(files_.sameFile(c.b, c.a), c.same);
  }
}

// --- the listing -------------------------------------------------------------

TEST_F(FilesTest, ListEntriesSortsShowsEachOnceAndSkipsWhatIsNoName) {
  // Of these 11 names, four have no 8.3 form without a cut or are not valid (verylongname.txt, my
  // file.txt, x.text, .hidden) and are skipped. The two spellings of quotes.txt fall together in
  // the set, which leaves 6 entries.
  for (const char* name : {"quotes.txt", "QUOTES.TXT", "b.dif", "A.TXT", "readme", "Z9",
                           "verylongname.txt", "my file.txt", "x.text", ".hidden", "a-b.c"}) {
    disk_.writeFile("A/"s + name, "x");
  }
  // Sorted by stem, then extension, before padding, so A comes ahead of A-B. Each entry is 12
  // characters wide, and one without an extension has spaces in place of the dot too.
  EXPECT_EQ(files_.listEntries("A:*.*"),
            (std::vector<std::string>{"A       .TXT", "A-B     .C  ", "B       .DIF",
                                      "QUOTES  .TXT", "README      ", "Z9          "}));
  EXPECT_EQ(files_.listEntries("a:*.TXT"),
            (std::vector<std::string>{"A       .TXT", "QUOTES  .TXT"}));
  // A drive with no pattern after it lists everything.
  EXPECT_EQ(files_.listEntries("A:"), files_.listEntries("A:*.*"));
  EXPECT_EQ(errorOf([&] { files_.listEntries("A:*.XLS"); }), ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files_.listEntries("B:*.*"); }), ErrorCode::DiskNotReady);
  // The pattern is refused while it is parsed, before the folder is listed.
  EXPECT_EQ(errorOf([&] { files_.listEntries("A:../*.*"); }), ErrorCode::BadFileName);
  // A drive that exists but is empty gives FileNotFound, unlike the missing drive B above, which
  // gives DiskNotReady.
  disk_.makeDrive('E');
  EXPECT_EQ(errorOf([&] { files_.listEntries("E:*.*"); }), ErrorCode::FileNotFound);
}

}  // namespace
}  // namespace runtime
