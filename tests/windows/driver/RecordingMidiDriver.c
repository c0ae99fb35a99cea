/* A MIDI output driver for Wine that lists one device and records what reaches it, for the tests of the
 * WinMM port. Wine's multimedia library loads the driver that its audio driver setting names, so this
 * one also stands in for the audio driver: its sound side (the exports in the .def file) is handed on to
 * winepulse.drv. It writes one line per event to the file named by PIANO_MIDI_RECORD: "open", "close",
 * or the bytes of a short message ("90 31 7f"). Like a hardware port it takes one client at a time. */

#include <windows.h>
#include <mmsystem.h>
#include <mmddk.h>

#include <stdio.h>

/* winmm's own, not declared by MinGW's headers. */
BOOL WINAPI DriverCallback(DWORD_PTR callback, DWORD flags, HDRVR device, DWORD message, DWORD_PTR user,
                           DWORD_PTR param1, DWORD_PTR param2);

static BOOL g_open;
static MIDIOPENDESC g_client;
static DWORD g_clientFlags;

static void record(const char *line)
{
    WCHAR path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"PIANO_MIDI_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(file, line, (DWORD)strlen(line), &written, NULL);
    WriteFile(file, "\n", 1, &written, NULL);
    CloseHandle(file);
}

/* Bytes of a packed short message as a MIDI port sends them: as many as the status byte calls for. */
static int messageLength(BYTE status)
{
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    if (status == 0xF1 || status == 0xF3)
        return 2;
    if (status == 0xF2)
        return 3;
    return 1;
}

static void notify(UINT message)
{
    DriverCallback(g_client.dwCallback, HIWORD(g_clientFlags), (HDRVR)g_client.hMidi, message, g_client.dwInstance,
                   0, 0);
}

static DWORD getCaps(MIDIOUTCAPSW *caps, DWORD_PTR size)
{
    MIDIOUTCAPSW full;
    if (caps == NULL)
        return MMSYSERR_INVALPARAM;
    ZeroMemory(&full, sizeof full);
    full.wMid = 1;  /* MM_MICROSOFT */
    full.wPid = 10; /* MM_MPU401_MIDIOUT */
    full.vDriverVersion = 0x0100;
    /* Longer than 31 bytes of UTF-8, so that the device list's cut on a character boundary shows. */
    lstrcpynW(full.szPname, L"\x94A2\x7434\x6D4B\x8BD5\x5F55\x97F3 MIDI \x8F93\x51FA\x7AEF\x53E3", MAXPNAMELEN);
    full.wTechnology = MOD_MIDIPORT;
    full.wChannelMask = 0xFFFF;
    CopyMemory(caps, &full, size < sizeof full ? size : sizeof full);
    return MMSYSERR_NOERROR;
}

DWORD WINAPI modMessage(UINT device, UINT message, DWORD_PTR user, DWORD_PTR param1, DWORD_PTR param2)
{
    (void)user;
    switch (message) {
    case DRVM_INIT:
    case DRVM_EXIT:
    case DRVM_ENABLE:
    case DRVM_DISABLE:
        return MMSYSERR_NOERROR;
    case MODM_GETNUMDEVS:
        return 1;
    }
    if (device != 0)
        return MMSYSERR_BADDEVICEID;
    switch (message) {
    case MODM_GETDEVCAPS:
        return getCaps((MIDIOUTCAPSW *)param1, param2);
    case MODM_OPEN:
        if (g_open)
            return MMSYSERR_ALLOCATED;
        if (param1 == 0)
            return MMSYSERR_INVALPARAM;
        g_client = *(const MIDIOPENDESC *)param1;
        g_clientFlags = (DWORD)param2;
        g_open = TRUE;
        record("open");
        notify(MOM_OPEN);
        return MMSYSERR_NOERROR;
    case MODM_CLOSE:
        if (!g_open)
            return MMSYSERR_ERROR;
        g_open = FALSE;
        record("close");
        notify(MOM_CLOSE);
        return MMSYSERR_NOERROR;
    case MODM_DATA: {
        if (!g_open)
            return MIDIERR_NODEVICE;
        const DWORD packed = (DWORD)param1;
        const int length = messageLength((BYTE)packed);
        char line[16];
        int used = 0;
        for (int i = 0; i < length; ++i)
            used += snprintf(line + used, sizeof line - used, i ? " %02x" : "%02x", (unsigned)((packed >> (8 * i)) & 0xFF));
        record(line);
        return MMSYSERR_NOERROR;
    }
    case MODM_RESET:
        return MMSYSERR_NOERROR;
    default:
        return MMSYSERR_NOTSUPPORTED;
    }
}

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT message, LPARAM param1, LPARAM param2)
{
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0;
    default:
        return DefDriverProc(id, driver, message, param1, param2);
    }
}
