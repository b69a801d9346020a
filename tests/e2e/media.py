"""Backup media as people have them, through real file system drivers (FUSE): a FAT32 or exFAT
stick, an NTFS disk, and a Samba share on the loopback reached as \\\\nas\\backup, either
through rclone (which renames a file through its open handle, as a Windows PC reaching a NAS
does: the share) or through smbnetfs (which refuses to rename an open file, so under Wine no
rename of a file works: a NAS that renames nothing).

Media(root) is a context manager: everything it mounts or starts is unmounted, freed or stopped
when it closes, also when the test failed. Each medium is a fresh image (fusefat has crashed on
an image mounted a second time). Needs root and /dev/fuse: fuse_missing() says why not.
"""
import contextlib
import itertools
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

TOOLS = {"fat32": ["mkfs.vfat", "fusefat"], "exfat": ["mkfs.exfat", "mount.exfat-fuse", "losetup"],
         "ntfs": ["mkntfs", "ntfs-3g"], "share": ["smbd", "rclone", "ip", "nsenter"],
         "share-no-renames": ["smbd", "smbnetfs", "ip", "nsenter"]}
IMAGE_MB = 100
SHARE_PORT = 445


def fuse_missing(kinds=TOOLS):
    """Why media cannot be mounted here, or None when they can."""
    if not os.path.exists("/dev/fuse"):
        return "/dev/fuse is missing: the media tests need FUSE"
    if os.geteuid() != 0:
        return "the media tests need root (losetup and FUSE mounts)"
    missing = sorted({t for k in kinds for t in TOOLS[k] if not shutil.which(t)})
    if missing:
        return "missing " + ", ".join(missing) + ": run scripts/install-deps.sh as root"
    return None


def _run(*args, **kw):
    return subprocess.run(list(map(str, args)), check=True, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60, **kw)


def _wait(predicate, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return
        time.sleep(0.1)
    raise RuntimeError(f"timed out waiting for {what}")


def _end(process):
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _mounted(folder):
    return os.path.ismount(folder)


class NetworkOfItsOwn:
    """A network namespace with only a loopback: a Samba server there has port 445 to itself,
    so shares of tests, benchmarks and people on one machine never meet. Mounts stay shared:
    only the network is entered (nsenter --net), so what smbnetfs mounts, Wine sees."""

    def __init__(self):
        self.name = f"tessvale-{os.getpid()}-{next(_namespaces)}"
        _run("ip", "netns", "add", self.name)
        _run("ip", "netns", "exec", self.name, "ip", "link", "set", "lo", "up")

    def command(self, *args):
        return ["nsenter", f"--net=/run/netns/{self.name}", *map(str, args)]

    def close(self):
        subprocess.run(["ip", "netns", "delete", self.name], stderr=subprocess.DEVNULL)


_namespaces = itertools.count()


class Share:
    """A Samba server on 127.0.0.1:445, in a network of its own, with one guest share, "backup";
    stop() and start() take it away and bring it back, as a NAS that is switched off and on;
    freeze() and thaw() hang it and let it go on."""

    def __init__(self, root, network):
        self.root = root
        self.network = network
        self.folder = root / "share"  # what the share holds, on the Linux side
        for d in ("pid", "lock", "state", "cache", "private", "share"):
            (root / d).mkdir(parents=True, exist_ok=True)
        self.conf = root / "smb.conf"
        self.conf.write_text(f"""[global]
interfaces = 127.0.0.1
bind interfaces only = yes
smb ports = {SHARE_PORT}
disable netbios = yes
pid directory = {root}/pid
lock directory = {root}/lock
state directory = {root}/state
cache directory = {root}/cache
private dir = {root}/private
log file = {root}/log
map to guest = Bad User
[backup]
path = {self.folder}
guest ok = yes
read only = no
force user = root
""")
        self.proc = None

    def start(self):
        if self.proc:
            return
        # smbd makes a session of its own (and ends its whole process group when it stops).
        self.proc = subprocess.Popen(self.network.command("smbd", "--foreground", "-s", self.conf),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        _wait(self._answers, "smbd to listen on port 445")

    def stop(self):
        if not self.proc:
            return
        self.thaw()  # a frozen server would not take the signal to end
        _end(self.proc)
        self.proc = None

    def freeze(self):
        """The server stops answering but stays: a NAS hung, not switched off. smbd and the
        children serving each connection share its process group."""
        os.killpg(self.proc.pid, signal.SIGSTOP)

    def thaw(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGCONT)

    def _answers(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"smbd ended at once (port {SHARE_PORT} taken?); see {self.root}/log")
        probe = f"import socket; socket.create_connection(('127.0.0.1', {SHARE_PORT}), 0.5)"
        return subprocess.run(self.network.command(sys.executable, "-c", probe),
                              stderr=subprocess.DEVNULL).returncode == 0


class Media(contextlib.ExitStack):
    """Mounts media for one Wine prefix; every mount is undone when the context ends."""

    def __init__(self, root, prefix):
        super().__init__()
        self.root = Path(root)
        self.dosdevices = Path(prefix) / "dosdevices"

    def _image(self, name):
        image = self.root / f"{name}.img"
        folder = self.root / name
        folder.mkdir(parents=True, exist_ok=True)
        return image, folder

    def _unmount_later(self, folder):
        def unmount():
            # A busy mount (a Wine process still in it) is detached lazily, never left behind.
            if _mounted(folder) and subprocess.run(["fusermount", "-u", str(folder)]).returncode:
                subprocess.run(["fusermount", "-u", "-z", str(folder)])
        self.callback(unmount)

    def _drive(self, letter, folder):
        link = self.dosdevices / f"{letter.lower()}:"
        if link.is_symlink():
            link.unlink()
        link.symlink_to(folder)
        self.callback(lambda: link.unlink(missing_ok=True))
        return f"{letter.upper()}:"

    def _mount(self, what, folder, letter, *command):
        _run(*command)
        self._unmount_later(folder)
        _wait(lambda: _mounted(folder), f"the {what} mount")
        return folder, self._drive(letter, folder)

    def _blank(self, name):
        image, folder = self._image(name)
        with open(image, "wb") as f:
            f.truncate(IMAGE_MB << 20)
        return image, folder

    def fat32(self, letter="F"):
        """A fresh FAT32 stick as a drive letter; returns (linux folder, "F:")."""
        image, folder = self._image("fat32")
        _run("mkfs.vfat", "-F", "32", "-C", image, IMAGE_MB * 1024)
        return self._mount("FAT32", folder, letter, "fusefat", "-o", "rw+", image, folder)

    def exfat(self, letter="G"):
        image, folder = self._blank("exfat")
        _run("mkfs.exfat", image)
        # exfat-fuse wants a block device, not an image.
        device = subprocess.run(["losetup", "-f", "--show", str(image)], check=True,
                                capture_output=True, text=True).stdout.strip()
        self.callback(lambda: subprocess.run(["losetup", "-d", device]))
        return self._mount("exFAT", folder, letter, "mount.exfat-fuse", device, folder)

    def ntfs(self, letter="H"):
        image, folder = self._blank("ntfs")
        _run("mkntfs", "-F", "-f", "-q", image)
        return self._mount("NTFS", folder, letter, "ntfs-3g", image, folder)

    def _serve(self):
        network = NetworkOfItsOwn()
        self.callback(network.close)
        # Each server has folders of its own: a test may mount both kinds of share in turn.
        share = Share(self.root / f"samba-{network.name}", network)
        self.callback(share.stop)
        share.start()
        return network, share

    def _map(self, folder, server, name):
        unc = self.dosdevices / "unc" / server
        unc.mkdir(parents=True, exist_ok=True)
        (unc / name).unlink(missing_ok=True)  # the share mapped there before
        (unc / name).symlink_to(folder)
        self.callback(lambda: (unc / name).unlink(missing_ok=True))

    def share(self, server="nas", name="backup"):
        """A Samba share mounted through rclone and mapped as \\\\server\\name; returns
        (linux folder as the program reaches it, "\\\\nas\\backup", Share). Renames work there
        as on Windows. rclone keeps what is written in a cache of its own and sends it to the
        server a few seconds after the file is closed (--vfs-cache-mode writes)."""
        network, share = self._serve()
        mount = self.root / f"rclone-{network.name}"
        mount.mkdir(exist_ok=True)
        config = self.root / "rclone.conf"
        config.touch()
        daemon = subprocess.Popen(
            network.command("rclone", "mount", f":smb,host=127.0.0.1,user=guest:{name}", mount,
                            "--vfs-cache-mode", "writes", "--cache-dir", self.root / f"cache-{network.name}",
                            "--config", config, "--log-file", self.root / f"{network.name}.log"),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.callback(_end, daemon)
        self._unmount_later(mount)
        _wait(lambda: _mounted(mount), "the rclone mount")
        self._map(mount, server, name)
        return mount, f"\\\\{server}\\{name}", share

    def share_no_renames(self, server="nas", name="backup"):
        """A Samba share mounted through smbnetfs and mapped as \\\\server\\name: a NAS on
        which no rename of a file works under Wine; returns as share() does."""
        network, share = self._serve()
        # smbnetfs reads its settings from $HOME/.smb; a home of its own keeps the user's apart.
        home = self.root / "smbhome"
        (home / ".smb").mkdir(parents=True, exist_ok=True)
        conf = home / ".smb" / "smbnetfs.conf"
        conf.write_text('auth "guest" ""\n')
        conf.chmod(0o600)  # smbnetfs ignores an auth line others can read
        mount = self.root / f"smbnetfs-{network.name}"
        mount.mkdir(exist_ok=True)
        # In the foreground, as a process of this test's own: it is ended after the unmount even
        # where the unmount had to be lazy (a killed Wine process still in the mount).
        daemon = subprocess.Popen(network.command("smbnetfs", "-f", mount),
                                  env=dict(os.environ, HOME=str(home)), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.callback(_end, daemon)
        self._unmount_later(mount)
        _wait(lambda: _mounted(mount), "the smbnetfs mount")
        folder = mount / "127.0.0.1" / name
        _wait(lambda: folder.is_dir(), "the share through smbnetfs")
        self._map(folder, server, name)
        return folder, f"\\\\{server}\\{name}", share
