#!/usr/bin/python3
"""A scratch PostgreSQL cluster for the server's tests, from Debian's postgresql.

    pgcluster.py start URLFILE   initdb and start a cluster in a new temporary folder, on a
                                 Unix socket there only, and write its address to URLFILE
    pgcluster.py stop URLFILE    stop it and remove the folder and URLFILE

PostgreSQL refuses to run as root, so as root (CI) the cluster runs as nobody.
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

BIN = '/usr/lib/postgresql/15/bin'


def as_owner():
    return ['runuser', '-u', 'nobody', '--'] if os.geteuid() == 0 else []


def start(url_file):
    stop(url_file)
    folder = tempfile.mkdtemp(prefix='zv-pg-')
    os.chmod(folder, 0o755)
    if os.geteuid() == 0:
        nobody = pwd.getpwnam('nobody')
        os.chown(folder, nobody.pw_uid, nobody.pw_gid)
    data = os.path.join(folder, 'data')
    try:
        subprocess.run(as_owner() + [f'{BIN}/initdb', '-D', data, '-A', 'trust', '-U', 'zv', '-E', 'UTF8'],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(as_owner() + [f'{BIN}/pg_ctl', '-D', data, '-l', os.path.join(folder, 'log'), '-w',
                                     '-o', f"-k {folder} -c listen_addresses='' -c max_connections=200", 'start'],
                       check=True, stdout=subprocess.DEVNULL)
    except subprocess.CalledProcessError:
        log = os.path.join(folder, 'log')
        if os.path.exists(log):
            sys.stderr.write(open(log).read())
        shutil.rmtree(folder, ignore_errors=True)
        raise
    with open(url_file, 'w') as f:
        f.write(f'postgresql://zv@/postgres?host={folder}\n{folder}\n')
    print(f'PostgreSQL cluster started in {folder}')


def stop(url_file):
    if not os.path.exists(url_file):
        return
    folder = open(url_file).read().split('\n')[1]
    data = os.path.join(folder, 'data')
    if os.path.isdir(data):
        subprocess.run(as_owner() + [f'{BIN}/pg_ctl', '-D', data, '-m', 'immediate', '-w', 'stop'],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)
    os.remove(url_file)
    print(f'PostgreSQL cluster in {folder} removed')


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('start', 'stop'):
        sys.exit(__doc__)
    {'start': start, 'stop': stop}[sys.argv[1]](sys.argv[2])
