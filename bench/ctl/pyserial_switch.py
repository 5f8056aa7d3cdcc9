#!/usr/bin/python3
"""One switching over pyserial, made as korvanctl makes it.

Opens the port at the adapter's speed, identifies the adapter, reads the line
state, writes the new mask, reads the state back and closes. It stands for
what a test bench would otherwise script by hand, so that a whole korvanctl
run can be weighed against it. Usage: pyserial_switch.py DEVICE MASK
"""
import sys

import serial

NORMAL_BAUD = 833333
IDENTIFY = bytes([0x59, 32]) + bytes(32)
READ_PINS = bytes([0x5D, 0])


def exchange(port, request, reply_length):
    port.write(request)
    reply = port.read(reply_length)
    if len(reply) != reply_length or reply[0] != request[0]:
        sys.exit("no reply to 0x%02x" % request[0])
    return reply


def main():
    device, mask = sys.argv[1], int(sys.argv[2], 0)
    with serial.Serial(device, NORMAL_BAUD, timeout=0.1, exclusive=True) as port:
        exchange(port, IDENTIFY, 5)
        exchange(port, READ_PINS, 3)
        exchange(port, bytes([0x5E, 1, mask]), 3)
        state = exchange(port, READ_PINS, 3)
    if state[2] != mask:
        sys.exit("the adapter reports 0x%02x, not 0x%02x" % (state[2], mask))


main()
