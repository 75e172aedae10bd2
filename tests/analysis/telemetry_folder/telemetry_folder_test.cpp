/*
 * Tests how the telemetry search builds its list of candidate Documents folders from four sources
 * and then picks the first candidate that holds an iRacing/telemetry folder. The sources are given
 * by position: the known folder, the profile (the USERPROFILE case), HOME, and OneDrive.
 * Candidate-list tests need no disk, while first_telemetry_dir tests build real folders in a
 * temporary directory.
 */
#include "analysis/telemetry_folder/telemetry_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder.h"
#include "support/temp_dir.h"

namespace revaz::analysis {
namespace {

// A path built the way the search builds its candidates, with the system's separator.
std::string in(const std::string& folder, std::initializer_list<const char*> names) {
  std::string path = folder;
  // Each name is appended in turn, so {"iRacing", "telemetry"} yields folder/iRacing/telemetry.
  for (const char* name : names) path = platform::path_in_folder(path, name);
  return path;
}

// The folder that must exist under a Documents candidate for that candidate to be chosen.
std::string telemetry_of(const std::string& documents) { return in(documents, {"iRacing", "telemetry"}); }

// ASSERT_TRUE in a void helper returns only from the helper, not from the calling test; the path
// is streamed so a failure names it.
void make_folder(const std::string& path) { ASSERT_TRUE(platform::create_folders(path)) << path; }

// One table row: the four sources by position and the exact candidate list expected, compared in
// order and count.
struct CandidatesCase {
  const char* name;
  DocumentsSources sources;
  std::vector<std::string> expected;
};

TEST(TelemetryFolder, CandidatesComeInOrderWithoutDuplicates) {
  const std::string p = "prof";
  // Expected paths go through in() so they carry the system's separator; raw literals such as
  // "prof/Documents/" test spellings that must be kept verbatim.
  const std::string profile_docs = in(p, {"Documents"});
  const std::string one_drive_docs = in(p, {"OneDrive", "Documents"});
  const std::string one_drive_documentos = in(p, {"OneDrive", "Documentos"});
  // Order expected: the known folder (or the profile's Documents if there is none), then
  // Documents, OneDrive/Documents and OneDrive/Documentos under the profile or HOME, then the
  // OneDrive source's Documents. A later duplicate is dropped; a trailing or doubled separator
  // still counts as a duplicate, but different letter case does not.
  const std::vector<CandidatesCase> cases = {
      {"the known folder first, then the profile's three",
       {"known", p, "home", std::nullopt},
       {"known", profile_docs, one_drive_docs, one_drive_documentos}},
      {"the known folder equal to the profile's Documents stands once",
       {profile_docs, p, std::nullopt, std::nullopt},
       {profile_docs, one_drive_docs, one_drive_documentos}},
      {"a trailing separator makes no difference: the first spelling stays",
       {"prof/Documents/", p, std::nullopt, std::nullopt},
       {"prof/Documents/", one_drive_docs, one_drive_documentos}},
      {"neither does a doubled one",
       {"prof//Documents", p, std::nullopt, std::nullopt},
       {"prof//Documents", one_drive_docs, one_drive_documentos}},
      {"letter case does",
       {"prof/documents", p, std::nullopt, std::nullopt},
       {"prof/documents", profile_docs, one_drive_docs, one_drive_documentos}},
      {"no known folder: the profile's Documents takes its place",
       {std::nullopt, p, std::nullopt, std::nullopt},
       {profile_docs, one_drive_docs, one_drive_documentos}},
      {"an empty known folder counts as none",
       {"", p, std::nullopt, std::nullopt},
       {profile_docs, one_drive_docs, one_drive_documentos}},
      {"HOME when USERPROFILE is unset",
       {std::nullopt, std::nullopt, "h", std::nullopt},
       {in("h", {"Documents"}), in("h", {"OneDrive", "Documents"}), in("h", {"OneDrive", "Documentos"})}},
      {"USERPROFILE wins over HOME",
       {std::nullopt, p, "h", std::nullopt},
       {profile_docs, one_drive_docs, one_drive_documentos}},
      {"OneDrive's Documents last",
       {"known", p, std::nullopt, "od"},
       {"known", profile_docs, one_drive_docs, one_drive_documentos, in("od", {"Documents"})}},
      {"OneDrive alone", {std::nullopt, std::nullopt, std::nullopt, "od"}, {in("od", {"Documents"})}},
      {"OneDrive under the profile is found once",
       {std::nullopt, p, std::nullopt, in(p, {"OneDrive"})},
       {profile_docs, one_drive_docs, one_drive_documentos}},
      {"the known folder alone", {"known", std::nullopt, std::nullopt, std::nullopt}, {"known"}},
      {"nothing known, nothing set: no candidates", {}, {}},
  };
  for (const CandidatesCase& c : cases) {
    // Whole vectors are compared, so an extra, missing or reordered candidate fails; the name
    // labels the case.
    EXPECT_EQ(documents_dir_candidates(c.sources), c.expected) << c.name;
  }
}

TEST(TelemetryFolder, KnownAndProfileDocuments) {
  // The profile's Documents comes from the second source, otherwise the third; the known and
  // OneDrive sources never supply it.
  EXPECT_EQ(profile_documents_dir({"known", "prof", "h", "od"}), in("prof", {"Documents"}));
  EXPECT_EQ(profile_documents_dir({"known", std::nullopt, "h", "od"}), in("h", {"Documents"}));
  EXPECT_EQ(profile_documents_dir({"known", std::nullopt, std::nullopt, "od"}), std::nullopt);
  EXPECT_EQ(known_documents_dir({"known", "prof", "h", "od"}), "known");
  // With no known folder, the profile's Documents stands in for it.
  EXPECT_EQ(known_documents_dir({std::nullopt, "prof", "h", "od"}), in("prof", {"Documents"}));
  EXPECT_EQ(known_documents_dir({std::nullopt, std::nullopt, std::nullopt, "od"}), std::nullopt);
}

TEST(TelemetryFolder, TheFirstExistingTelemetryFolderWins) {
  // dir.file only names a path inside the scratch folder; make_folder creates what each scenario
  // needs.
  test::TempDir dir;
  const std::string known = dir.file("Docs");
  const std::string profile = dir.file("user");
  make_folder(telemetry_of(known));
  make_folder(telemetry_of(in(profile, {"Documents"})));

  // Both have one: the known folder's, which comes first.
  const DocumentsSources both{known, profile, std::nullopt, std::nullopt};
  EXPECT_EQ(first_telemetry_dir(documents_dir_candidates(both)), telemetry_of(known));

  // Only OneDrive\Documentos under another profile holds one.
  const std::string spanish = dir.file("usuario");
  make_folder(telemetry_of(in(spanish, {"OneDrive", "Documentos"})));
  // Documents exists but holds no iRacing, so this candidate fails and the search moves on to the
  // OneDrive folders.
  make_folder(in(spanish, {"Documents"}));  // a Documents folder without iRacing in it
  const DocumentsSources onedrive{std::nullopt, spanish, std::nullopt, std::nullopt};
  EXPECT_EQ(first_telemetry_dir(documents_dir_candidates(onedrive)),
            telemetry_of(in(spanish, {"OneDrive", "Documentos"})));

  // A regular file where the telemetry folder would be is passed over.
  const std::string file_in_place = dir.file("filed");
  make_folder(in(file_in_place, {"iRacing"}));
  // The telemetry path exists as a regular file, which does not count; only a folder does.
  test::write_file(telemetry_of(file_in_place), std::vector<uint8_t>{'x'});
  // first_telemetry_dir takes any list in order, not only one from documents_dir_candidates.
  EXPECT_EQ(first_telemetry_dir({file_in_place, known}), telemetry_of(known));
  EXPECT_EQ(first_telemetry_dir({file_in_place}), std::nullopt);

  // Candidates that do not exist at all, or only as far as iRacing.
  make_folder(in(dir.file("half"), {"iRacing"}));
  // "half" stops at iRacing with no telemetry inside, and "missing" does not exist, so nothing is
  // found.
  EXPECT_EQ(first_telemetry_dir({dir.file("missing"), dir.file("half")}), std::nullopt);
  // The candidate's trailing separator stays in the returned path, just as telemetry_of builds it.
  EXPECT_EQ(first_telemetry_dir({dir.file("missing"), profile + "/Documents/"}),
            telemetry_of(profile + "/Documents/"));
  // An empty list finds nothing.
  EXPECT_EQ(first_telemetry_dir({}), std::nullopt);
}

}  // namespace
}  // namespace revaz::analysis
