#!/usr/bin/env python3
"""The client scan on a network share: `velmora-data clients index DIR --rebuild` on a data
folder mounted through sshfs from a sshd on 127.0.0.1, behind a TCP delay line, at chosen
round trips, for one or more builds of velmora-data side by side.

Everything it needs runs as its own child, started here and ended by its process id: sshd
(a host key and a client key made for the run, listening on 127.0.0.1 only), the delay
line (delayproxy.py), and per measured run a fresh sshfs mount (run through fusemt.so, so
that the share keeps as many requests in flight as a Windows client would). It must run as
root (sshfs mounts, sshd); where FUSE, sshd or sshfs is missing it says why and exits 0
without measuring.

usage: share_bench.py [--bin NAME=PATH ...] [--clients 200,2000] [--delays 0,0.5,2]
                      [--rounds 3] [--cpus 2,3] [--work DIR] [--out FILE.md]
  --bin      each build to measure (default: after=build/bin/velmora-data)
  --delays   milliseconds each way on the delay line; 0 means sshfs straight to sshd
  --cpus     processors for the measured program (taskset), default: not pinned
Prints one table row per client count and delay: median seconds over rounds per build
(rounds interleaved, the order of the builds turned each round), and the round trip
measured through the mount. Each run's Clients.index must equal the local disk's.
"""
import argparse, os, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))


def skip(reason):
    print(f"share benchmark skipped: {reason}")
    sys.exit(0)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def wait_port(port, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.5).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


class Children:
    """Processes started by this run, each ended by its pid."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, stdin=subprocess.DEVNULL, **kw)
        self.procs.append(p)
        return p

    def end(self, p):
        if p.poll() is None:
            os.kill(p.pid, signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(p.pid, signal.SIGKILL)
                p.wait()
        if p in self.procs:
            self.procs.remove(p)

    def end_all(self):
        for p in list(reversed(self.procs)):
            self.end(p)


def make_clients(top, n):
    """n client folders as the suite lays them out (a CLIENT file with a GUID, so no
    back-fill runs; SMR for every client, AT every third, EXP every fifth), a few folders
    that hold no client and a file at the top."""
    os.makedirs(top)
    for i in range(n):
        code = f"c{i:05d}"
        d = os.path.join(top, code)
        os.makedirs(os.path.join(d, "SMR"))
        with open(os.path.join(d, "CLIENT"), "wb") as f:
            f.write((f"[client]\r\nclientid = {code}\r\nfullname = Client Number {i}\r\n"
                     f"dateofbirth = 1/2/1990\r\nbiologicalsex = F\r\n"
                     f"xguid = {i:026d}\r\n\r\n[Info]\r\nOriginDate = yyyymmdd\r\n").encode())
        open(os.path.join(d, "SMR", f"stages.{i % 9}"), "wb").close()
        if i % 3 == 0:
            os.makedirs(os.path.join(d, "AT"))
            open(os.path.join(d, "AT", "Stages.1"), "wb").close()
        if i % 5 == 0:
            os.makedirs(os.path.join(d, "EXP"))
            open(os.path.join(d, "EXP", "notes.txt"), "wb").close()
        if i % 200 == 199:
            os.makedirs(os.path.join(top, f"x{i:05d}"))  # no client file
    open(os.path.join(top, "readme.txt"), "wb").close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", action="append", default=[])
    ap.add_argument("--clients", default="200,2000")
    ap.add_argument("--delays", default="0,0.5,2")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cpus", default="")
    ap.add_argument("--work", default="")
    ap.add_argument("--out", default="")
    a = ap.parse_args()
    bins = [b.split("=", 1) for b in (a.bin or ["after=build/bin/velmora-data"])]
    for name, path in bins:
        if not os.access(path, os.X_OK):
            sys.exit(f"share_bench: no program {path} for {name}")
    if os.geteuid() != 0:
        skip("it must run as root (sshfs mounts and sshd)")
    if not os.path.exists("/dev/fuse"):
        skip("no /dev/fuse on this machine")
    for tool in ("/usr/sbin/sshd", "sshfs", "fusermount3", "ssh-keygen", "cc"):
        if shutil.which(tool) is None:
            skip(f"{tool} is missing (scripts/deps.sh --share installs sshd, sshfs and FUSE)")

    work = a.work or tempfile.mkdtemp(prefix="velmora-share-")
    os.makedirs(work, exist_ok=True)
    kids = Children()
    mounted = []
    rows = []
    try:
        # The shim, the keys and sshd.
        shim = os.path.join(work, "fusemt.so")
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", shim, os.path.join(HERE, "fusemt.c"), "-ldl"],
                       check=True)
        key = os.path.join(work, "key")
        hostkey = os.path.join(work, "hostkey")
        for k in (key, hostkey):
            for old in (k, k + ".pub"):  # a key made for this run only
                if os.path.exists(old):
                    os.remove(old)
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", k], check=True)
        shutil.copy(key + ".pub", os.path.join(work, "authorized_keys"))
        ssh_port = free_port()
        config = os.path.join(work, "sshd_config")
        with open(config, "w") as f:
            f.write(f"ListenAddress 127.0.0.1\nPort {ssh_port}\nHostKey {hostkey}\n"
                    f"AuthorizedKeysFile {work}/authorized_keys\nPidFile {work}/sshd.pid\n"
                    "PermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                    "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\n"
                    "Subsystem sftp internal-sftp\n")
        os.makedirs("/run/sshd", exist_ok=True)  # sshd's privilege separation folder
        sshd = kids.start(["/usr/sbin/sshd", "-D", "-e", "-f", config],
                          stderr=open(os.path.join(work, "sshd.log"), "w"))
        if not wait_port(ssh_port):
            skip("sshd did not start (see " + os.path.join(work, "sshd.log") + ")")

        def mount(port, source, target):
            os.makedirs(target, exist_ok=True)
            mark = os.path.join(work, "fusemt.mark")
            if os.path.exists(mark):
                os.remove(mark)
            env = dict(os.environ, LD_PRELOAD=shim, FUSEMT_MARK=mark)
            p = kids.start(["sshfs", "-f", "-p", str(port), "-o",
                            f"IdentityFile={key},StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                            "LogLevel=ERROR,BatchMode=yes",
                            f"root@127.0.0.1:{source}", target], env=env)
            end = time.monotonic() + 20
            while not os.path.ismount(target):
                if p.poll() is not None or time.monotonic() > end:
                    raise RuntimeError("sshfs did not mount " + target)
                time.sleep(0.02)
            mounted.append((p, target))
            return p, os.path.exists(mark)

        def unmount(p, target):
            subprocess.run(["fusermount3", "-u", target], check=False)
            kids.end(p)
            mounted.remove((p, target))

        def round_trip(target):
            # One attribute fetch that no cache answers: a new name each time.
            times = []
            for i in range(20):
                t = time.perf_counter()
                os.path.exists(os.path.join(target, f"nothing-{time.monotonic_ns()}-{i}"))
                times.append(time.perf_counter() - t)
            return statistics.median(times) * 1000

        pin = ["taskset", "-c", a.cpus] if a.cpus else []
        for n in [int(x) for x in a.clients.split(",")]:
            data = os.path.join(work, f"data{n}")
            if not os.path.isdir(data):
                make_clients(data, n)
            # The local disk's index: what every run on the share must write.
            subprocess.run(pin + [bins[-1][1], "clients", "index", data, "--rebuild"],
                           stdout=subprocess.DEVNULL, check=True)
            with open(os.path.join(data, "Clients.index"), "rb") as f:
                expected = f.read()
            for delay in [float(x) for x in a.delays.split(",")]:
                proxy = None
                port = ssh_port
                if delay > 0:
                    port = free_port()
                    proxy = kids.start([sys.executable, os.path.join(HERE, "delayproxy.py"), str(port),
                                        str(ssh_port), str(delay), "--max-seconds", "7200"],
                                       stdout=subprocess.DEVNULL)
                    if not wait_port(port):
                        raise RuntimeError("the delay line did not start")
                times = {name: [] for name, _ in bins}
                rtts = []
                shimmed = True
                for r in range(a.rounds):
                    order = bins[r % len(bins):] + bins[:r % len(bins)]
                    for name, path in order:
                        target = os.path.join(work, "mnt")
                        p, marked = mount(port, data, target)
                        shimmed = shimmed and marked
                        t = time.perf_counter()
                        run = subprocess.run(pin + [path, "clients", "index", target, "--rebuild"],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                        seconds = time.perf_counter() - t
                        rtts.append(round_trip(target))
                        unmount(p, target)
                        if run.returncode != 0:
                            raise RuntimeError(f"{name} failed: {run.stderr.decode(errors='replace')}")
                        with open(os.path.join(data, "Clients.index"), "rb") as f:
                            if f.read() != expected:
                                raise RuntimeError(f"{name} wrote another index on the share")
                        times[name].append(seconds)
                        print(f"  {n} clients, {delay} ms each way, round {r + 1}, {name}: {seconds:.3f} s",
                              file=sys.stderr, flush=True)
                if proxy:
                    kids.end(proxy)
                rows.append((n, delay, statistics.median(rtts), shimmed,
                             {k: statistics.median(v) for k, v in times.items()},
                             {k: (min(v), max(v)) for k, v in times.items()}))
        names = [name for name, _ in bins]
        lines = ["| clients | delay each way | round trip (measured) | " +
                 " | ".join(f"{nm} s, median [min–max]" for nm in names) +
                 (" | ratio " + names[-1] + "/" + names[0] if len(names) > 1 else "") + " |",
                 "|---|---|---|" + "---|" * len(names) + ("---|" if len(names) > 1 else "")]
        for n, delay, rtt, shimmed, med, span in rows:
            cells = [f"{med[nm]:.3f} [{span[nm][0]:.3f}–{span[nm][1]:.3f}]" for nm in names]
            ratio = [f"{med[names[-1]] / med[names[0]]:.3f}"] if len(names) > 1 else []
            lines.append(f"| {n:,} | {delay:g} ms | {rtt:.2f} ms{'' if shimmed else ' (no shim)'} | " +
                         " | ".join(cells + ratio) + " |")
        text = "\n".join(lines) + "\n"
        print(text)
        if a.out:
            with open(a.out, "w") as f:
                f.write(text)
    finally:
        for p, target in list(mounted):
            subprocess.run(["fusermount3", "-u", target], check=False)
        kids.end_all()
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
