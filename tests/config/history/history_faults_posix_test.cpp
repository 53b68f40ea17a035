// The history store's faults that only Linux can pose here: a folder whose
// permission bits forbid listing it to a user whom they bind, and a
// symbolic link where a folder of its own belongs. Under Wine neither can be
// made: it enforces no access rules, and it creates no symbolic links or
// junctions (nor does the Windows C++ library create symbolic links).
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "config/history/history_store.h"
#include "config/history/history_test_support.h"
#include "support/unprivileged.h"

namespace tarvo::history {
namespace {

namespace fs = std::filesystem;
using test::HistoryFaultsTest;
using test::Image;
using test::kEncoder;

TEST_F(HistoryFaultsTest, AFolderThatCannotBeReadIsSaidAndNotTakenForEmpty) {
  ASSERT_EQ(store_.NoteContact(kEncoder).Message(), "");
  for (const fs::path& path : {folder_.path(), Root(), Root() / kEncoder.location, EncoderFolder()}) {
    ASSERT_EQ(::chown(path.c_str(), test_support::UnprivilegedUser(), test_support::UnprivilegedGroup()), 0);
  }
  // Searchable and writable, but not listable.
  ASSERT_EQ(::chmod(EncoderFolder().c_str(), 0300), 0);
  const HistoryStore store(Root());
  const fs::path folder = EncoderFolder();
  const auto result = test_support::RunUnprivileged([&store, &folder]() -> std::string {
    std::string wrong;
    std::string failure;
    store.List(kEncoder, &failure);
    const std::string expected = "Verlauf nicht lesbar: " + folder.string() + ": Permission denied";
    if (failure != expected) {
      wrong += "listed with '" + failure + "', not '" + expected + "'\n";
    }
    // Without a listing the newest copy cannot be compared: nothing is kept
    // blindly.
    const std::string kept =
        store.Keep(kEncoder, Direction::kRead, RecordId{1}, Image(RecordId{1}, 1)).Message();
    if (kept != "Verlauf nicht gespeichert: " + folder.string() + ": Permission denied") {
      wrong += "kept with '" + kept + "'\n";
    }
    return wrong;
  });
  if (!result.ran) {
    GTEST_SKIP() << result.text;
  }
  EXPECT_EQ(result.text, "");
}

TEST_F(HistoryFaultsTest, ALinkedFolderInsideTheRootIsNotWrittenThrough) {
  const fs::path elsewhere = folder_.path() / "elsewhere";
  fs::create_directories(elsewhere / kEncoder.encoder);
  fs::create_directories(Root());
  fs::create_directory_symlink(elsewhere, Root() / kEncoder.location);
  const std::string expected =
      "Verlauf nicht gespeichert: " + (Root() / kEncoder.location).string() + " ist ein symbolischer Link";
  EXPECT_EQ(store_.Keep(kEncoder, Direction::kSent, RecordId{1}, Image(RecordId{1}, 1)),
            Outcome(Fault::kCannotStore, expected));
  EXPECT_EQ(store_.NoteContact(kEncoder), Outcome(Fault::kCannotStore, expected));
  EXPECT_TRUE(fs::is_empty(elsewhere / kEncoder.encoder));
}

}  // namespace
}  // namespace tarvo::history
