#!/usr/bin/python3
"""A wallet service on the session bus for the credential store's tests.

Speaks the part of the org.kde.KWallet interface the keychain library uses.
Opening the wallet can be made to answer late (an unlock prompt left open)
through org.zelbo.test.FakeWallet.SetOpenDelay(ms). Prints "ready" once it
owns its name, "answered open" after each answer to open() and "answered
NAME" after each answer to an entry method NAME.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WALLET = "org.kde.KWallet"
CONTROL = "org.zelbo.test.FakeWallet"


def said(name, result):
    # Printed as the answer leaves: the line follows the reply on the bus.
    GLib.idle_add(lambda: print("answered " + name, flush=True) and False)
    return result


class Wallet(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/modules/kwalletd5")
        self.entries = {}
        self.open_delay_ms = 0

    @dbus.service.method(CONTROL, in_signature="i", out_signature="")
    def SetOpenDelay(self, ms):
        self.open_delay_ms = int(ms)

    @dbus.service.method(WALLET, in_signature="", out_signature="b")
    def isEnabled(self):
        return True

    @dbus.service.method(WALLET, in_signature="", out_signature="s")
    def networkWallet(self):
        return "kdewallet"

    @dbus.service.method(WALLET, in_signature="sxs", out_signature="i",
                         async_callbacks=("reply", "error"))
    def open(self, wallet, wid, appid, reply, error):
        def answer():
            reply(1)
            print("answered open", flush=True)
            return False

        if self.open_delay_ms > 0:
            GLib.timeout_add(self.open_delay_ms, answer)
        else:
            answer()

    @dbus.service.method(WALLET, in_signature="isss", out_signature="i")
    def entryType(self, handle, folder, key, appid):
        return said("entryType", 1 if (folder, key) in self.entries else 0)

    @dbus.service.method(WALLET, in_signature="isss", out_signature="b")
    def hasEntry(self, handle, folder, key, appid):
        return said("hasEntry", (folder, key) in self.entries)

    @dbus.service.method(WALLET, in_signature="isss", out_signature="s")
    def readPassword(self, handle, folder, key, appid):
        return said("readPassword", self.entries.get((folder, key), ""))

    @dbus.service.method(WALLET, in_signature="issss", out_signature="i")
    def writePassword(self, handle, folder, key, value, appid):
        self.entries[(folder, key)] = str(value)
        return 0

    @dbus.service.method(WALLET, in_signature="isss", out_signature="i")
    def removeEntry(self, handle, folder, key, appid):
        self.entries.pop((folder, key), None)
        return 0

    @dbus.service.method(WALLET, in_signature="iss", out_signature="b")
    def hasFolder(self, handle, folder, appid):
        return True

    @dbus.service.method(WALLET, in_signature="iss", out_signature="b")
    def createFolder(self, handle, folder, appid):
        return True


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName("org.kde.kwalletd5", bus)
    wallet = Wallet(bus)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    del name, wallet


if __name__ == "__main__":
    sys.exit(main())
