// The advice for a port the user was refused, read from the device node.
#include "link/port_access_hint.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace korvan::link {
namespace {

constexpr const char* UdevRule = "/usr/lib/udev/rules.d/60-korvan-switchdesk.rules";

// A file standing in for a device node, owned by a group other than root's.
class PortAccessHintNode : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/korvan-hint-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        dir_ = dir;
        node_ = (dir_ / "ttyUSB0").string();
        std::ofstream(node_).put('x');
        // Root may give it any group; anyone else, their own.
        group_ = ::getegid() != 0 ? ::getegid() : 65534;
        ASSERT_EQ(::chown(node_.c_str(), static_cast<uid_t>(-1), group_), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string groupName() const
    {
        const group* entry = ::getgrgid(group_);
        return entry ? entry->gr_name : std::to_string(group_);
    }

    std::filesystem::path dir_;
    std::string node_;
    gid_t group_ = 0;
};

TEST_F(PortAccessHintNode, NamesTheOwningGroupAndHowToJoinIt)
{
    ASSERT_EQ(::chmod(node_.c_str(), 0660), 0);
    const std::string hint = portAccessHint(node_, node_);
    EXPECT_NE(hint.find("sudo usermod -aG " + groupName() + " $USER"), std::string::npos) << hint;
    EXPECT_NE(hint.find("log in again"), std::string::npos) << hint;
    EXPECT_NE(hint.find(UdevRule), std::string::npos) << hint;
}

TEST_F(PortAccessHintNode, GivesNoGroupAdviceWhereTheGroupMayNotUseTheNode)
{
    ASSERT_EQ(::chmod(node_.c_str(), 0640), 0);
    const std::string hint = portAccessHint(node_, node_);
    EXPECT_EQ(hint.find("usermod"), std::string::npos) << hint;
    EXPECT_NE(hint.find(UdevRule), std::string::npos) << hint;
}

TEST(PortAccessHint, ForANodeThatCannotBeFoundPointsAtTheUdevRuleOnly)
{
    const std::string hint = portAccessHint("/dev/korvan-no-such-port", "/dev/korvan-no-such-port");
    EXPECT_EQ(hint.find("usermod"), std::string::npos) << hint;
    EXPECT_NE(hint.find(UdevRule), std::string::npos) << hint;
}

} // namespace
} // namespace korvan::link
