#!/usr/bin/python3
# still.py [--after COMMAND] WIN STILL_S LIMIT_S [x0,y0,x1,y1 ...]: returns
# once the window WIN has looked the same, beyond the given regions (its
# live figures, corners included), for STILL_S seconds on end; status 1
# when it has not stilled within LIMIT_S seconds (status 2 when the window
# cannot be read). With --after, the window is looked at, then COMMAND (a
# shell command: a key press) is run, and the stillness counts only once
# the window looks other than before the command (status 1 when it never
# does).
# The window is read straight from the X server (XGetImage) every 20 ms:
# one process for the whole wait instead of a screenshot and a comparison
# of files per look.
import ctypes
import os
import subprocess
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("rest", ctypes.c_char * 256)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF

# A window that goes away between two looks gives an X error; without a
# handler of our own Xlib would end the process.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


def look(display, win, regions):
    """The window's pixels with the regions blanked, or None."""
    attrs = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, win, ctypes.byref(attrs)):
        return None
    w, h = attrs.width, attrs.height
    img = x11.XGetImage(display, win, 0, 0, w, h, ALL_PLANES, ZPIXMAP)
    if not img:
        return None
    im = img.contents
    stride, bpp = im.bytes_per_line, im.bits_per_pixel // 8
    data = bytearray(ctypes.string_at(im.data, stride * im.height))
    x11.XFree(im.data)
    x11.XFree(img)
    for x0, y0, x1, y1 in regions:
        x0, x1 = max(0, x0), min(w - 1, x1)
        for y in range(max(0, y0), min(h - 1, y1) + 1):
            start = y * stride + x0 * bpp
            end = y * stride + (x1 + 1) * bpp
            if end > start:
                data[start:end] = bytes(end - start)
    return (w, h, bytes(data))


def main():
    args = sys.argv[1:]
    after = None
    if len(args) > 1 and args[0] == "--after":
        after, args = args[1], args[2:]
    win = int(args[0], 0)
    still_s, limit_s = float(args[1]), float(args[2])
    regions = [tuple(int(v) for v in r.split(",")) for r in args[3:]]
    display = x11.XOpenDisplay(os.environb.get(b"DISPLAY"))
    if not display:
        return 2
    x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
    before = None
    if after is not None:
        before = look(display, win, regions)
        subprocess.run(after, shell=True, check=False)
    start = time.monotonic()
    prev, since = None, start
    while True:
        now = time.monotonic()
        cur = look(display, win, regions)
        if cur is None:
            return 2
        if cur != prev:
            prev, since = cur, now
        elif now - since >= still_s and (before is None or cur != before):
            return 0
        if now - start >= limit_s:
            return 1
        time.sleep(0.02)


sys.exit(main())
