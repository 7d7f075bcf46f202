#!/usr/bin/env python3
"""Our figures beside the references of the same sitting (bench/sitting.sh writes both).

usage: bench/ratios.py DIR   (DIR holds anchors.results and <bench>-<placement>.json)
"""
import json
import os
import re
import sys


def anchors(path):
    out = {}
    for line in open(path):
        parts = line.split()
        if len(parts) >= 3 and parts[0] == "RESULT":
            fields = dict(p.split("=", 1) for p in parts[3:] if "=" in p)
            out[parts[1]] = float(fields["median"])
    return out


def ours(path):
    """name -> the median aggregate's entry, names without the _median suffix."""
    if not os.path.exists(path):
        return {}
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median":
            # A run of fixed length (the write benchmarks on PostgreSQL) names its iterations.
            out[re.sub(r"/iterations:\d+", "", b["run_name"])] = b
    return out


def us(entry):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[entry.get("time_unit", "ns")]
    return entry["real_time"] * scale


def main(d):
    ref = anchors(os.path.join(d, "anchors.results"))
    rows = []
    for (placement, tls, ldap_search), store in ((p, s) for s in ("", "-pg")
                                                  for p in (("plain", "tls", "ldap"), ("cpu0", "tls-cpu0", "ldap-cpu0"))):
        directory = ours(os.path.join(d, f"directory{store}-{placement}.json"))
        if store and not directory:
            continue
        roundtrip = ours(os.path.join(d, f"admin_roundtrip-{placement}.json"))
        rtt = ref.get(f"{tls}.1conn.rtt_median")
        # The durable SQLite transaction in the same placement (sitting.sh runs it pinned too).
        sqlite_rate = ref.get(f"sqlite-full-{placement}.insert_txn.rate") or ref.get("sqlite-full.insert_txn.rate")
        sqlite_txn_us = 1e6 / sqlite_rate if sqlite_rate else None
        modify = ref.get("ldap.modify.rate")

        def row(what, mine, unit, reference, ratio, target):
            rows.append((placement + ("/pg" if store else ""), what, mine, unit, reference, ratio, target))

        e = roundtrip.get("BM_AdminRoundTrip13400/real_time/threads:1")
        if e and rtt and not store:
            row("one command (13400) vs bare TLS round trip", us(e), "us", rtt, us(e) / rtt, "<= 1.25")
        e = directory.get("BM_UserGet/real_time/threads:1")
        search = ref.get(f"{ldap_search}.search_uid.rate")
        if e and search:
            row("user get, one context vs directory search by uid", e["ops/s"], "/s", search, e["ops/s"] / search, ">= 2")
        e = directory.get("BM_UserSetDesc/real_time/threads:1")
        if e and rtt and sqlite_txn_us:
            floor = sqlite_txn_us + rtt
            row(f"durable modify, 1 context (syncs/write {e.get('syncs/write', 0):.2f}) vs durable SQLite txn + round trip",
                us(e), "us", floor, us(e) / floor, "<= 1.25")
        for threads in (8, 2):
            e = directory.get(f"BM_UserSetDesc/real_time/threads:{threads}")
            if e and modify:
                row(f"durable modify, {threads} contexts (syncs/write {e.get('syncs/write', 0):.2f}, "
                    f"writes/commit {e.get('writes/commit', 0):.1f}) vs directory durable modify",
                    e["ops/s"], "/s", modify, e["ops/s"] / modify, ">= 2" if threads == 8 else "")
        for threads in (1, 8):
            e = directory.get(f"BM_GroupAddRemove/real_time/threads:{threads}")
            if e and modify:
                writes = 2 * e["ops/s"]
                row(f"group add+remove member, {threads} contexts (writes/s; syncs/write {e.get('syncs/write', 0):.2f})",
                    writes, "/s", modify, writes / modify, ">= 2")
        for users in ("10,000", "100,000"):
            e = directory.get(f"BM_UserList{users.replace(',', '')}/real_time")
            if not e or not e.get("names_bytes"):
                continue
            for counter, what in (("peak_growth_KiB", "resident"), ("heap_growth_KiB", "heap")):
                if counter not in e:
                    continue
                growth = e[counter] * 1024
                for size, of, target in (("reply_bytes", "the reply", "<= 2"), ("names_bytes", "the names", "")):
                    if e.get(size):
                        row(f"listing {users} users: client {what} growth vs {of}", growth / 1024, "KiB",
                            e[size] / 1024, growth / e[size], target)

    print(f"{'placement':9} | {'what':100} | {'ours':>10} | {'reference':>10} | {'ratio':>6} | target")
    for placement, what, mine, unit, reference, ratio, target in rows:
        print(f"{placement:9} | {what:100} | {mine:>8.1f}{unit:>2} | {reference:>8.1f}{unit:>2} | {ratio:>6.2f} | {target}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/tmp/oxadmin-sitting")
