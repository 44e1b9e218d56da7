#pragma once
// Host network utilities: the Ethernet state from the kernel's interface files and the
// Ethernet driver's parameter files, and the name-service files of the system. Every
// path is an instrument path under the root ("/sys/...", "/etc/..."), so a PC reads and
// edits the files of its simulated board; a missing file reads as 0 (or an empty text).

// The driver's speed parameter (0 when unreadable).
void os_GetEthernetSpeed(const char* ifName, int* speed);
// The driver's duplex parameter.
void os_GetEthernetDuplexMode(const char* ifName, int* mode);
// 0 "Half Duplex", 1 "Full Duplex", any other "Unknown".
const char* os_GetEthernetDuplexModeStr(int mode);
// The first 17 characters of the interface's address file (out: at least 18 bytes).
void os_GetEthernetMacAddress(const char* ifName, char* mac);
void os_GetEthernetRxPackets(const char* ifName, int* value);
void os_GetEthernetRxErrors(const char* ifName, int* value);
void os_GetEthernetRxMcast(const char* ifName, int* value);
void os_GetEthernetTxPackets(const char* ifName, int* value);
void os_GetEthernetTxErrors(const char* ifName, int* value);
// The board keeps no such counters: always 0.
void os_GetEthernetRxBcast(const char* ifName, int* value);
void os_GetEthernetTxBcast(const char* ifName, int* value);
void os_GetEthernetTxMcast(const char* ifName, int* value);

// The interface's address (out: at least 16 bytes): the dotted address after
// "inet addr:" in what "ifconfig <interface>" prints (run through the command runner,
// which answers from the simulated network on a PC). The out text, or null (nothing
// written) when the listing has no address.
char* os_GetIpAddress(const char* ifName, char* address);
// The system's host name (out: 128 bytes), from the host-name seam of the network (the
// simulated one on a PC), cut to 127 characters.
void os_GetHostName(char* name);

// The search domain and the first name server of "/etc/resolv.conf" (outputs left
// unchanged when the file or the line is missing).
void os_GetDomainName(char* domain);
void os_GetDomainNameServer(char* address);

// Rewrite every "search " / "nameserver " line of "/etc/resolv.conf" with the new value,
// or the "host-name=" line of "/etc/avahi/avahi-daemon.conf" (then `avahi-set-host-name`
// runs with the name, through the command runner). A value with a control character
// (and, for the host name, one that is not an RFC 1123 label) changes nothing. The new
// file replaces the old one by rename, keeping its mode. 0, or -1 when nothing changed.
int os_SetDomainName(const char* domain);
int os_SetDomainNameServer(const char* address);
int os_SetHostName(const char* name);
