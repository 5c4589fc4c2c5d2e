#include "network/NetworkFavorite.h"

#include "network/FinderSidebar.h"
#include "network/NetworkFavorites.h"
#include "platform/sim/SimNetwork.h"
#include "support/FavoritePrinting.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace larkspire;

namespace {

Data bytes(std::string_view text) {
    return Data{{text.begin(), text.end()}};
}

const NetworkFavorite team{"smb://nas/Team", "Projekte/2024", "2024"};

TEST(FavoritesJson, EmptyListIsAnEmptyArrayAndRecordsAreCompact) {
    EXPECT_EQ(encodeFavorites({}), bytes("[]"));
    EXPECT_EQ(decodeFavorites(bytes("[]")), std::vector<NetworkFavorite>{});
    auto encoded = encodeFavorites({team, {"afp://h/ü", "", "ü"}});
    ASSERT_TRUE(encoded);
    std::string text(encoded->bytes.begin(), encoded->bytes.end());
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_EQ(decodeFavorites(*encoded), (std::vector<NetworkFavorite>{team, {"afp://h/ü", "", "ü"}}));
}

TEST(FavoritesJson, OtherMemberOrderExtraMembersAndEscapedSlashesReadTheSame) {
    auto decoded = decodeFavorites(bytes(
        R"([{"name":"2024","extra":1,"relativePath":"Projekte\/2024","shareURL":"smb:\/\/nas\/Team"}])"));
    EXPECT_EQ(decoded, std::vector<NetworkFavorite>{team});
}

class FavoritesJsonRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(FavoritesJsonRejects, TheWholeList) {
    EXPECT_EQ(decodeFavorites(bytes(GetParam())), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Broken, FavoritesJsonRejects,
    ::testing::Values(
        R"([{"shareURL":"smb://a/b","relativePath":"","name":"b"},{"shareURL":"smb://a/c","relativePath":""}])",
        R"([{"shareURL":"smb://a/b","relativePath":"","name":7}])", R"({"shareURL":"x"})", R"(["smb://a/b"])",
        "[{", "", "[\"\xff\"]"));

TEST(FavoritesJson, TextThatIsNotUtf8CannotBeSaved) {
    EXPECT_EQ(encodeFavorites({{"smb://a/b", "\xff", "x"}}), std::nullopt);
}

FolderVolumeProperties onShare(std::string volume, std::optional<std::string> remount = "smb://nas/Team") {
    return {.isDirectory = true,
            .volumePath = std::move(volume),
            .remountUrl = std::move(remount),
            .isLocal = false};
}

TEST(FavoriteFromFolder, TakesThePathInsideTheVolumeAndTheNameAsPassed) {
    EXPECT_EQ(NetworkFavorite::fromFolder("/Volumes/Team/Projekte/2024", onShare("/Volumes/Team")), team);
    // Dot segments are resolved for the path, but the name is the last component as given.
    EXPECT_EQ(NetworkFavorite::fromFolder("/Volumes/Team/x/../Projekte/2024/", onShare("/Volumes/Team/")),
              team);
    auto root = NetworkFavorite::fromFolder("/Volumes/Team", onShare("/Volumes/Team"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->relativePath, "");
    EXPECT_EQ(root->id(), "smb://nas/Team/");
    // Characters, not bytes, are dropped: "ü" is two bytes but one character.
    EXPECT_EQ(NetworkFavorite::fromFolder("/Volumes/Bürö/Akten", onShare("/Volumes/Bürö"))->relativePath,
              "Akten");
    EXPECT_EQ(NetworkFavorite::fromFolder("/Volumes/Team/a", onShare("/Volumes/Team", std::nullopt)),
              std::nullopt);
    auto local = onShare("/Volumes/Team");
    local.isLocal = true;
    EXPECT_EQ(NetworkFavorite::fromFolder("/Volumes/Team/a", local), std::nullopt);
    local.isLocal = std::nullopt;  // an unknown answer counts as not local
    EXPECT_TRUE(NetworkFavorite::fromFolder("/Volumes/Team/a", local));
    local.volumePath = std::nullopt;
    EXPECT_EQ(NetworkFavorite::fromFolder("/Volumes/Team/a", local), std::nullopt);
}

TEST(FavoriteRecord, EveryFieldTakesPartInEqualityAndHash) {
    auto renamed = team;
    renamed.name = "Zweitausendvierundzwanzig";
    EXPECT_NE(renamed, team);
    EXPECT_EQ(renamed.id(), team.id());
    NetworkFavorite sameFields{"smb://nas/Team", "Projekte/2024", "2024"};
    EXPECT_EQ(std::hash<NetworkFavorite>{}(team), std::hash<NetworkFavorite>{}(sameFields));
    EXPECT_NE(std::hash<NetworkFavorite>{}(team), std::hash<NetworkFavorite>{}(renamed));
}

struct KeyCase {
    std::string url;
    std::string key;
};

class ShareKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ShareKey, IgnoresCaseUserPortQueryAndDecodesThePath) {
    EXPECT_EQ(NetworkFavorites::key(GetParam().url), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Forms, ShareKey,
                         ::testing::Values(KeyCase{"smb://NAS/Team", "smb://nas/team"},
                                           KeyCase{"SMB://anna:geheim@nas:445/Team?x#y", "smb://nas/team"},
                                           KeyCase{"smb://nas/Team%2FA", "smb://nas/team/a"},
                                           KeyCase{"sftp://u@[FE80::1]:22/Daten", "sftp://[fe80::1]/daten"},
                                           KeyCase{"smb://nas/BÜRO", "smb://nas/büro"},
                                           KeyCase{"kein URL mit Leerzeichen", "kein url mit leerzeichen"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

class Sidebar : public ::testing::Test {
  protected:
    larkspire::testing::TemporaryFolder tmp;
    sim::SimSidebar sidebar;
};

TEST_F(Sidebar, AFolderAlreadyThereUnderAnotherSpellingIsNotAddedTwice) {
    auto folder = tmp.folder("a/Projekt");
    sidebar.entries.push_back({Url::fileUrl(folder.string()).string(), "Projekt"});
    auto entries = sidebar.entries.size();
    EXPECT_TRUE(FinderSidebar::add(sidebar, Url::fileUrl((tmp / "a/./b/../Projekt").string())));
    EXPECT_EQ(sidebar.entries.size(), entries);
    EXPECT_TRUE(FinderSidebar::add(sidebar, Url::fileUrl(tmp.folder("Neu").string())));
    ASSERT_EQ(sidebar.entries.size(), entries + 1);
    EXPECT_EQ(sidebar.entries.back().displayName, "Neu");
}

TEST_F(Sidebar, AnEmptySectionOrNoListTakesNothing) {
    sidebar.entries.clear();
    EXPECT_FALSE(FinderSidebar::add(sidebar, Url::fileUrl(tmp.path().string())));
    EXPECT_TRUE(sidebar.entries.empty());
    sidebar.hasList = false;
    EXPECT_FALSE(FinderSidebar::add(sidebar, Url::fileUrl(tmp.path().string())));
}

TEST_F(Sidebar, RemovingMatchesResolvedEntriesByIdentityAndOthersByName) {
    auto here = tmp.folder("Team");
    sidebar.entries = {{Url::fileUrl(here.string()).string(), "Team"},
                       {"file:///nirgends/Team", "Team"},
                       {"smb://nas/Team", "Team"},
                       {"file:///weg/auch", "Team"},
                       {"file:///weg/anders", "Anders"}};
    FinderSidebar::remove(sidebar, std::nullopt, "Team");  // resolving entries stay whatever their name
    EXPECT_EQ(sidebar.entries, (std::vector<SidebarItem>{{Url::fileUrl(here.string()).string(), "Team"},
                                                         {"smb://nas/Team", "Team"},
                                                         {"file:///weg/anders", "Anders"}}));
    FinderSidebar::remove(sidebar, "smb://nas/Team", std::nullopt);  // a network URL by its whole text
    FinderSidebar::remove(sidebar, here.string(), std::nullopt);
    EXPECT_EQ(sidebar.entries, (std::vector<SidebarItem>{{"file:///weg/anders", "Anders"}}));
}

}  // namespace
