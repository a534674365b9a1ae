#include <gtest/gtest.h>

#include "conversion/ShortenPath.h"

TEST(ShortenPath, InnerFoldersGiveWayFromTheInnermostOutwards) {
    const QString path = "/home/user/Videos/Holiday/2009/clip.avi";  // 39 characters
    const struct {
        int limit;
        const char* shown;
    } cases[] = {
        {39, "/home/user/Videos/Holiday/2009/clip.avi"},
        {38, "/home/user/Videos/Holiday/../clip.avi"},
        {30, "/home/user/Videos/../clip.avi"},
        {25, "/home/user/../clip.avi"},
        {18, "/home/../clip.avi"},
        {12, "/../clip.avi"},
        // Nothing more to elide: cut to the limit and marked.
        {8, "/../clip.."},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenPath(path, c.limit), c.shown) << c.limit;
}

TEST(ShortenPath, LongNamesAreCutToTheLimitPlusTwoDots) {
    const QString path = "/" + QString(199, u'x');  // 200 characters, no folder to elide
    const QString shown = ShortenPath(path, 45);
    EXPECT_EQ(shown.size(), 47);
    EXPECT_TRUE(shown.endsWith(".."));
    EXPECT_EQ(shown.left(45), path.left(45));
    EXPECT_EQ(ShortenPath("/a/b.avi", 45), "/a/b.avi");
}

TEST(ShortenPath, FoldersThatBeginWithADotAreNotEnds) {
    // The separator before the hidden folder is followed by a dot, so the
    // elision runs on to the separator before "data".
    EXPECT_EQ(ShortenPath("/data/.cache/clip.avi", 18), "/../clip.avi");
}
