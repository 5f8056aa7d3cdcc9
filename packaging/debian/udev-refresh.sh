# Lets udev apply the current rules to adapters that are plugged in already, so
# that their ports gain (on install) or lose (on removal) the access the
# package's rule grants, without being replugged. Only the tty devices below
# the adapters' USB ids are triggered. Where udev does not run (a chroot, a
# container, a system without udev) this does nothing, and a failing udevadm
# never fails the package operation.
refresh_adapter_ports() {
    if [ -S /run/udev/control ] && command -v udevadm >/dev/null 2>&1; then
        udevadm control --reload-rules || true
        for device in /sys/bus/usb/devices/*; do
            [ -r "$device/idVendor" ] && [ -r "$device/idProduct" ] || continue
            case "$(cat "$device/idVendor"):$(cat "$device/idProduct")" in
            0403:6001|1a86:55d3|1a86:55d2)
                udevadm trigger --action=change --subsystem-match=tty --parent-match="$(readlink -f "$device")" || true
                ;;
            esac
        done
    fi
}
