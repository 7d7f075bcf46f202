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
    """name -> the median aggregate's entry (the run itself when it ran once), names without the
    _median suffix."""
    if not os.path.exists(path):
        return {}
    out = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name") == "median" or b.get("run_type") == "iteration":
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

    for placement in ("plain", "cpu0"):
        directory = ours(os.path.join(d, f"directory-{placement}.json"))
        connections = ours(os.path.join(d, f"connections-{placement}.json"))
        access = ours(os.path.join(d, f"access-{placement}.json"))

        def row(what, mine, unit, reference, ratio, target):
            rows.append((placement, what, mine, unit, reference, ratio, target))

        e = directory.get("BM_Login/min_time:3.000/real_time")
        if e:
            row("logins per second, one context (the password hash dominates)", e["logins/s"], "/s", None, None,
                "reported")
        if placement == "plain":  # memory does not move with the placement
            for tls, what in ((0, "TCP"), (1, "TLS")):
                e = connections.get(f"BM_IdleConnections/10000/{tls}/real_time")
                if e:
                    row(f"10,000 idle {what} connections held: server memory per connection",
                        e["server_kib_per_conn"], "KiB", None, None, "<= 10")
        e = connections.get("BM_IdleConnections/10000/1/real_time")
        if e:
            row("login while 10,000 TLS connections are held vs on an idle server", e["login_ms"], "ms",
                e["idle_login_ms"], e["login_ratio"], "<= 1.5")
        many, two = (connections.get(f"BM_UserGetContexts/{n}/real_time") for n in (200, 2))
        if many and two:
            row(f"user gets, 200 contexts vs 2 (p99 {many['p99_ms']:.1f} vs {two['p99_ms']:.2f} ms)", many["gets/s"],
                "/s", two["gets/s"], many["gets/s"] / two["gets/s"], ">= 1")
        decisions = ours(os.path.join(d, f"decisions-{placement}.json"))
        acld, mgrd = (decisions.get(f"BM_{s}Checks/10000/real_time") for s in ("Oxacld", "Oxmgrd"))
        if acld and mgrd:
            row("decisions through oxacld vs oxmgrd's access command, batches of 10,000 (same run)",
                acld["checks/s"], "/s", mgrd["checks/s"], acld["checks/s"] / mgrd["checks/s"], ">= 2")
        e = decisions.get("BM_Propagation/manual_time")
        if e:
            row(f"propagation: ACL change to the application's decision, p50 (p99 {e['p99_ms']:.1f}, "
                f"max {e['max_ms']:.1f} ms)", e["p50_ms"], "ms", None, None, "p50 <= 100, p99 <= 1000")
        e = decisions.get("BM_OxacldMemory")
        if e and placement == "plain":
            row(f"oxacld resident holding 100,010 objects and 10,000 users (peak {e['oxacld_hwm_MiB']:.1f} MiB)",
                e["oxacld_rss_MiB"], "MiB", None, None, "<= 128")
        e2e, engine = access.get("BM_AccessEndToEnd/real_time"), access.get("BM_EngineDecide/real_time")
        if e2e:
            row("access checks end to end, batches of 10,000", e2e["checks/s"], "/s", None, None, ">= 500000")
        if e2e and engine:
            row("access checks end to end vs the engine alone (same run)", e2e["checks/s"], "/s", engine["checks/s"],
                e2e["checks/s"] / engine["checks/s"], ">= 0.5")

    def number(v, unit):
        if v is None:
            return f"{'-':>10}"
        return f"{v:>8.0f}{unit:>2}" if v >= 1e5 else f"{v:>8.1f}{unit:>2}"

    print(f"{'placement':9} | {'what':100} | {'ours':>10} | {'reference':>10} | {'ratio':>6} | target")
    for placement, what, mine, unit, reference, ratio, target in rows:
        shown = f"{'-':>6}" if ratio is None else f"{ratio:>6.2f}"
        print(f"{placement:9} | {what:100} | {number(mine, unit)} | {number(reference, unit)} | {shown} | {target}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/tmp/oxadmin-sitting")
