/*
 * kelvLib: management of kelv switches over raw Ethernet (EtherType 0x8899).
 *
 * The library lists the Ethernet adapters when it is loaded. After a
 * successful setAdapter() it runs a receive thread that keeps the switch and
 * link databases current and answers register reads, and a hello generator
 * that broadcasts a hello every hello interval (100 s by default).
 *
 * Results are integers: 0 success, -1 failure, unless a function says more.
 * MAC arguments point to 6 bytes in transmission order.
 *
 * Limits of the adapter table: it holds the first 10 Ethernet adapters the
 * system lists; further adapters are not offered. A name that does not fit
 * its 4096-byte slot (4096 bytes or more) is skipped.
 */
#ifndef KELVLIB_H
#define KELVLIB_H

#if defined(__GNUC__)
#define KELV_API __attribute__((visibility("default")))
#else
#define KELV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The default authentication key, shared by the library (initial key of the
 * broadcast hello) and the program (default of every key lookup). */
#define KELV_DEFAULT_AUTH_KEY 0x1234

#define KELV_MAX_ADAPTERS 10
#define KELV_ADAPTER_NAME_SIZE 4096
#define KELV_MAX_SWITCHES 128
#define KELV_MAX_LINKS 512
#define KELV_MAX_UNITCAST 40
#define KELV_GET_TIMEOUT_MS 3000

/* ---- adapters ---- */

/* Number of adapters found when the library was loaded (0..10). */
KELV_API int getAdapterNum(void);

/* Name of adapter `index`, owned by the library for the life of the process;
 * NULL when index is outside 0..getAdapterNum()-1. */
KELV_API const char *getAdapterName(int index);

/* Opens adapter `index` in promiscuous mode, reads its station address and
 * starts the receive thread and the hello generator; returns after a
 * one-second settle pause. Returns 0 on success, -1 when the adapter cannot
 * be opened or its address cannot be read.
 * A second call after a successful one changes nothing and returns -1: the
 * adapter is chosen once per process. */
KELV_API int setAdapter(int index);

/* 1 once setAdapter() has completed successfully, else 0. */
KELV_API int isDriveInit(void);

/* ---- register operations ---- */

/* Reads a 32-bit register. Returns 0 after storing the value of the switch's
 * reply to this very request (same MAC and register, arrived after the request
 * was sent) into *value; -1 when no such reply came within 3000 ms, or at once
 * when no adapter is open. *value is untouched on failure. Safe to call from
 * several threads at once. */
KELV_API int opGetSwitchRegister(const unsigned char *mac, int authKey, int reg, int *value);

/* Writes a register; the switch does not confirm writes. Always returns 0. */
KELV_API int opSetSwitchRegister(const unsigned char *mac, int authKey, int reg, int value);

/* ---- frame constructors (send at once; nothing is sent before setAdapter) ---- */

/* Broadcast hello with authKey, then a unicast hello to every unitcast entry
 * with that entry's own key. Returns 0. */
KELV_API int packetConstructorHello(int authKey);
/* One get request. Returns 0. */
KELV_API int packetConstructorGet(const unsigned char *mac, int authKey, int reg);
/* One set request. Returns 0. */
KELV_API int packetConstructorSet(const unsigned char *mac, int authKey, int reg, int value);

/* ---- discovery databases ---- */

/* Empties the switch database. Returns 0. */
KELV_API int switchDatabaseInit(void);

/* Writes the number of switch records to *count and returns count. */
KELV_API int *switchDatabaseGetTotalNumber(int *count);

/* Copies switch record `index` (sorted by ascending MAC) and returns its age
 * in seconds. For an index outside 0..count-1 returns -1 and leaves the
 * outputs untouched. */
KELV_API int switchDatabaseGetEntry(int index, unsigned char *mac, int *chipId, int *vendorId, int *age);

/* Writes the number of link records to *count and returns count. */
KELV_API int *linkDatabaseGetTotalNumber(int *count);

/* Copies link record `index` (sorted by uplink MAC, then uplink port) and
 * returns its age in seconds; -1 and outputs untouched for a bad index. */
KELV_API int linkDatabaseGetEntry(int index, unsigned char *downlinkMac, int *downlinkPort, unsigned char *uplinkMac,
                                  int *uplinkPort, int *age);

/* ---- hello generator ---- */

/* Sets the pause between hello cycles in seconds; it takes effect when the
 * current pause ends. Values below 1 pause for 1 second. Returns seconds. */
KELV_API int helloGeneratorSetHelloInterval(int seconds);
KELV_API int *helloGeneratorGetHelloInterval(int *seconds);
KELV_API int uiSetHelloInterval(int seconds);

/* Key of the broadcast hello. Returns authKey. */
KELV_API int helloGeneratorSetAuthKey(int authKey);
KELV_API int *helloGeneratorGetAuthKey(int *authKey);

/* Appends a switch that gets a unicast hello in every cycle. Returns the
 * number of entries after the append, or -1 (nothing added) when macText is
 * not a MAC text that atoHexStr accepts or the list already holds 40 entries. */
KELV_API int addUnitcast(const char *macText, int authKey);

/* Empties the unitcast list. Returns 0. */
KELV_API int resetUnitcast(void);

/* ---- text ---- */

/* Parses "00:1A:2B:3C:4D:5E" into `count` bytes. Returns 0, or -1 for a bad
 * character or a wrong number of groups, -2 for a group of more than two
 * characters, -3 for an empty group. Letters beyond f count as the digit 0.
 * Never writes more than `count` bytes. */
KELV_API int atoHexStr(const char *text, unsigned char *out, int count);

#ifdef __cplusplus
}
#endif

#endif /* KELVLIB_H */
