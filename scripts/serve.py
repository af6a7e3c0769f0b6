"""The listening half of scripts/serve (run it through scripts/serve, which says what it does).

    python3 scripts/serve.py PORT HOST_DIR PROGRAM
"""
import os
import socket
import subprocess
import sys

MARK = "; written by scripts/serve for one connection"


def check_replaceable(host):
    """Ends the run where node1.dat or DOOR32.SYS is there and not of scripts/serve's writing."""
    control = os.path.join(host, "node1.dat")
    ours = False
    if os.path.exists(control):
        with open(control, "rb") as f:
            ours = f.readline().rstrip(b"\r\n") == MARK.encode()
    for name in ("node1.dat", "DOOR32.SYS"):
        path = os.path.join(host, name)
        if os.path.lexists(path) and not ours:
            sys.exit("scripts/serve: %s is not one it wrote; it replaces no other node file. "
                     "Move it away or give another HOST_DIR." % path)


def write_node_files(host, fd):
    charset = os.environ.get("SERVE_CHARSET", "UTF8")
    drop_file = os.path.join(host, "DOOR32.SYS")
    with open(drop_file, "w", newline="\r\n") as door32:
        # comm type, handle, baud, BBS, record, real name, alias, security, minutes, ANSI, node
        door32.write("2\n%d\n115200\nscripts/serve\n1\nLocal Caller\nCaller\n100\n60\n1\n1\n" % fd)
    with open(os.path.join(host, "node1.dat"), "w", newline="\r\n") as control:
        control.write("%s\nTELNET ON\nCHARSET %s\nDROPFILE %s\n" % (MARK, charset, drop_file))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    port, host, program = int(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    check_replaceable(host)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    print("Listening on 127.0.0.1 port %d" % listener.getsockname()[1], flush=True)
    connection, _ = listener.accept()
    listener.close()

    write_node_files(host, connection.fileno())
    # The module gets the socket under the same number; this copy stays open until the module
    # is done, as a BBS keeps its own.
    module = subprocess.run([program, "1", host + "/"], cwd=host, pass_fds=[connection.fileno()])
    connection.close()
    sys.exit(module.returncode)


if __name__ == "__main__":
    main()
