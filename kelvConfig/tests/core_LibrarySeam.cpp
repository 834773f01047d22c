// The library seam on the core alone: a fake network is the whole library
// while it lives, the unicast list the program hands the library, and how
// kelvLib's implementation refuses an adapter it does not offer.
#include "core/files/Settings.h"
#include "core/files/SwitchList.h"
#include "core/switch/KelvLibrary.h"
#include "core/switch/SwitchLibrary.h"
#include "support/FakeSwitch.h"
#include "support/ScopedWorkingDirectory.h"
#include "support/TestMac.h"

#include <gtest/gtest.h>

namespace {

const MacAddress kFirst = testMac("02:00:00:00:10:01");
const MacAddress kSecond = testMac("02:00:00:00:10:02");

TEST(LibrarySeam, AFakeNetworkIsTheWholeLibraryWhileItLives) {
    SwitchLibrary *kelvLib = &switchLibrary();
    {
        FakeNetwork outer{FakeNetwork::Use::ProgramLibrary};
        outer.add(kFirst);
        EXPECT_EQ(&switchLibrary(), &outer);
        {
            FakeNetwork inner{FakeNetwork::Use::ProgramLibrary};
            inner.add(kSecond);
            EXPECT_EQ(&switchLibrary(), &inner);
            switchRegisters({kSecond, 0x1234})->write(0x0006, 1);
            EXPECT_EQ(inner.log(), QStringList{"write 0x0006 = 0x0001"});
            EXPECT_EQ(switchLibrary().switches(), (QList<DiscoveredSwitch>{{kSecond, 0x5324, 0x00C0, 0}}));
        }
        EXPECT_EQ(&switchLibrary(), &outer);
        EXPECT_TRUE(outer.log().isEmpty());
    }
    EXPECT_EQ(&switchLibrary(), kelvLib);
}

// [SWDB] sw1..sw<count> in order, each with its [AUTH] key read as every
// key is: entries reading "END" and texts that are no MAC address stay out.
TEST(UnicastList, EveryListedSwitchWithItsKeyInListOrder) {
    ScopedWorkingDirectory dir;
    FakeNetwork network;
    const IniFile settings = settingsFile();
    settings.writeStrings({{Ini::SwitchDb, "count", "6"},
                           {Ini::SwitchDb, "sw1", kSecond.text()},
                           {Ini::SwitchDb, "sw3", "0a:1b:2c:3d:4e:5f"}, // as typed: lower case
                           {Ini::SwitchDb, "sw4", "not a mac"},
                           {Ini::SwitchDb, "sw5", "END"},
                           {Ini::SwitchDb, "sw6", kFirst.text()},
                           {Ini::SwitchDb, "sw7", "02:00:00:00:10:07"}, // above count
                           {Ini::Auth, kSecond.text(), "0x1f"},
                           {Ini::Auth, kFirst.text(), ""}});
    const QList<UnicastTarget> expected{
        {kSecond, 31}, {testMac("0A:1B:2C:3D:4E:5F"), LibraryDefaultAuthKey}, {kFirst, 0}};
    EXPECT_EQ(SwitchList::unicastTargets(settings.snapshot()), expected);

    SwitchList::rebuildUnicastList(network);
    EXPECT_EQ(network.unicastList(), expected);

    // An emptied list empties the library's too.
    settings.writeString(Ini::SwitchDb, "count", "0");
    SwitchList::rebuildUnicastList(network);
    EXPECT_EQ(network.unicastList(), QList<UnicastTarget>{});
    EXPECT_EQ(network.libraryCalls().last(), "unicast list");
}

TEST(KelvLibrary, RefusesAnAdapterItDoesNotOfferWithoutOpeningAny) {
    KelvLibrary library;
    const int offered = int(library.adapterNames().size());
    EXPECT_EQ(library.openAdapter(offered), AdapterOpenError::NoSuchAdapter);
    EXPECT_EQ(library.openAdapter(-1), AdapterOpenError::NoSuchAdapter);
    EXPECT_FALSE(library.isAdapterOpen());
}

} // namespace
