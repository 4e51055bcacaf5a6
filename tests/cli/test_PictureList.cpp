// The pictures of a run over many: a folder's pictures by name and in byte
// order, list files however their lines end, and shards that keep each
// picture's place in the whole list.
#include "PictureList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

class PictureListTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/gamatch-picture-list-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string make(const std::string &name, const std::string &content = "x")
    {
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
        return folder + "/" + name;
    }

    std::string folder;
};

TEST_F(PictureListTest, AFolderGivesItsPicturesByNameSortedByTheirBytes)
{
    for (const char *name : {"b.JPG", "a.png", "B.tif", "notes.txt", ".hidden.png", "c.webp", "png", "d.jpeg"})
        make(name);
    std::filesystem::create_directory(folder + "/sub.png");
    // Reading a pipe could wait for ever; a link to no file is reported when read.
    ASSERT_EQ(mkfifo((folder + "/pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("nothing.png", folder + "/dangling.png");
    const PictureListResult listed = listPictures({folder}, "");
    ASSERT_EQ(listed.error, "");
    const std::vector<std::string> expected{folder + "/B.tif", folder + "/a.png", folder + "/b.JPG",
                                            folder + "/c.webp", folder + "/d.jpeg", folder + "/dangling.png"};
    EXPECT_EQ(listed.pictures, expected);
}

TEST_F(PictureListTest, FilesComeAsNamedThenFoldersAndTheListInOrder)
{
    const std::string list = make("list.txt", "z.png\r\n\n  \nsub dir/y.png\nlast.png");
    std::filesystem::create_directory(folder + "/pictures");
    std::ofstream(folder + "/pictures/p.png") << "x";
    const PictureListResult listed = listPictures({"missing.png", folder + "/pictures"}, list);
    ASSERT_EQ(listed.error, "");
    const std::vector<std::string> expected{"missing.png", folder + "/pictures/p.png", "z.png", "sub dir/y.png",
                                            "last.png"};
    EXPECT_EQ(listed.pictures, expected) << "a file is taken to be reported later; blank lines are left out";
}

TEST_F(PictureListTest, AFolderWithoutPicturesAndAnEmptyListAreRefused)
{
    make("notes.txt");
    EXPECT_EQ(listPictures({folder}, "").error,
              "--picture '" + folder + "': the folder holds no picture (no file name ends in a picture's extension)");
    // Pictures sorted into folders of their own, which are not searched.
    std::filesystem::create_directory(folder + "/2026");
    std::filesystem::create_directory(folder + "/.cache");
    EXPECT_EQ(listPictures({folder}, "").error,
              "--picture '" + folder + "': the folder holds no picture, and its 1 subfolder is not searched "
                                       "(--picture-list - takes the pictures find lists)");
    EXPECT_EQ(listPictures({}, make("empty.txt", "\n\r\n")).error,
              "--picture-list '" + folder + "/empty.txt': names no picture");
    // A picture given as the list by mistake: no file name holds a NUL byte.
    EXPECT_EQ(listPictures({}, make("photo.jpg", std::string("\xff\xd8\xff\xe0\n\0\x10JFIF", 11))).error,
              "--picture-list '" + folder + "/photo.jpg': line 2 holds a NUL byte, which no path has; "
                                            "is it a list of pictures, one path a line?");
    EXPECT_EQ(listPictures({}, folder).error, "--picture-list '" + folder + "': is a folder");
    EXPECT_EQ(listPictures({}, folder + "/none.txt").error,
              "--picture-list '" + folder + "/none.txt': cannot open the file (No such file or directory)");
}

TEST(PictureShardTest, ShardsTogetherHoldEveryPictureOnceWithItsPlace)
{
    const std::vector<std::string> pictures{"a", "b", "c", "d", "e", "f", "g"};
    for (int shards = 1; shards <= 9; ++shards) {
        std::vector<std::string> seen(pictures.size());
        for (int shard = 1; shard <= shards; ++shard)
            for (const NumberedPicture &picture : pictureShard(pictures, shard, shards)) {
                ASSERT_GE(picture.number, 1u);
                EXPECT_EQ(pictures[picture.number - 1], picture.path);
                EXPECT_EQ((picture.number - 1) % static_cast<std::size_t>(shards), static_cast<std::size_t>(shard - 1));
                seen[picture.number - 1] += picture.path;
            }
        EXPECT_EQ(seen, pictures) << shards << " shards";
    }
}

} // namespace
