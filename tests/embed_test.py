#!/usr/bin/env python3
"""Tests of the image build step: lumbrek-embed and the image probe it patches.

  embed_test.py --tool EMBED --probe PROBE --strace STRACE [--carrier EXE ...] [unittest arguments]
      runs the tests (--carrier: further executables that must hold the tag exactly once;
      --strace: the tracer that stops the tool with a signal at its first write)
  embed_test.py --write-image PATH
      writes the test image used by the build-time embedding of the probe
  embed_test.py --check-output EXECUTABLE
      runs a probe that carries that test image and checks what it loaded
"""

import argparse
import hashlib
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

IMAGE_SIZE = 82188
VIDEO_OFFSET, PORTS_OFFSET, REGS_OFFSET = 0x10000, 0x14000, 0x14100

TOOL = None
PROBE = None
STRACE = None
CARRIERS = []


def make_image(seed):
    """An image with distinctive bytes in every block; differs for every seed."""
    memory = bytearray((i * 131 + (i >> 8) * 7 + seed * 29) & 0xFF for i in range(0x10000))
    memory[0x0000] = 0x10 + seed
    memory[0x4000] = 0x40 + seed
    memory[0xBE1D] = 0x80 | seed  # bit 7 set: must not reach the key layout selector
    memory[0xC000] = 0xC0 + seed
    memory[0xFFFF] = 0xF0 + seed
    video = bytearray((i * 53 + (i >> 7) + seed) & 0xFF | 0x01 for i in range(0x4000))
    video[0x3FFF] = 0xA0 + seed
    ports = bytearray((i ^ 0x5A) + seed & 0xFF for i in range(256))
    ports[0xC1] = 0x30 + seed  # palette other than the usual 0x8F
    ports[0xC2] = 0xFD  # bit 1 clear: the video window starts switched in
    ports[0xD0] = 0xFE
    ports[0xFF] = 0xE0 + seed
    # B C D E H L A F, SP low/high, PC low/high; F with bits 1, 3 and 5 set.
    regs = bytes([0x11 * seed, 0x22, 0x33, 0x44, 0x55, 0x66, 0x70 + seed, 0xFF,
                  0xB2, 0xAF, 0x30 + seed, 0x92 + seed])
    image = bytes(memory) + bytes(video) + bytes(ports) + regs
    assert len(image) == IMAGE_SIZE
    return image


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def expected_output(image):
    """What the probe prints after loading `image`."""
    memory = image[:VIDEO_OFFSET]
    video = image[VIDEO_OFFSET:PORTS_OFFSET]
    ports = image[PORTS_OFFSET:REGS_OFFSET]
    regs = image[REGS_OFFSET:]
    out = {name: regs[i] for i, name in enumerate(
        ['r_B', 'r_C', 'r_D', 'r_E', 'r_H', 'r_L', 'r_A', 'r_F'])}
    out['r_SP'] = regs[8] + 256 * regs[9]
    out['r_PC'] = regs[10] + 256 * regs[11]
    out['hash_memory'] = fnv1a(memory)
    out['hash_video'] = fnv1a(video)
    out['hash_ports'] = fnv1a(ports)
    out['hash_regs'] = fnv1a(regs)
    for a in (0x0000, 0x4000, 0xBE1D, 0xC000, 0xFFFF):
        out['memory[%x]' % a] = memory[a]
    for o in (0x0000, 0x3FFF):
        out['video[%x]' % o] = video[o]
    for p in (0x00, 0xC1, 0xC2, 0xD0, 0xFF):
        out['ports[%x]' % p] = ports[p]
    # Loading marks nothing and leaves the selector alone; the reset asks for a full redraw.
    out.update({'video[4000]': 0, 'ports[100]': 0, 'FlagTable[0]': 0x46, 'RedrawAllPending': 1,
                'VideoDirty': 0, 'DirtyLow': 0, 'DirtyHigh': 0, 'Mem48669': 0})
    return out


def run_probe(path):
    result = subprocess.run([path], capture_output=True, text=True, check=True)
    return {name: int(value, 16) for name, value in
            (line.split() for line in result.stdout.splitlines())}


def tag():
    return subprocess.run([TOOL, '--tag'], capture_output=True, check=True).stdout.strip()


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='embed-test-')
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.marker = tag() + b':'

    def path(self, name):
        return os.path.join(self.dir, name)

    def probe_copy(self, name='probe'):
        path = self.path(name)
        shutil.copy2(PROBE, path)
        return path

    def image_file(self, data, name='image.bin'):
        path = self.path(name)
        write(path, data)
        return path

    def embed(self, *args, **kwargs):
        return subprocess.run([TOOL, *args], capture_output=True, text=True, **kwargs)


class ProbeTest(TempDirTest):
    """The patched probe loads exactly the image written into it."""

    def test_unpatched_probe_loads_a_zero_image(self):
        got = run_probe(PROBE)
        zero = bytes(IMAGE_SIZE)
        self.assertEqual(got, expected_output(zero))

    def test_patched_probe_loads_the_image(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                probe = self.probe_copy()
                image = make_image(seed)
                result = self.embed(probe, self.image_file(image))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(run_probe(probe), expected_output(image))

    def test_tag_occurs_once_stripped_and_not(self):
        probe = self.probe_copy()
        stripped = self.path('probe-stripped')
        subprocess.run(['strip', '-o', stripped, probe], check=True)
        for path in [probe, stripped] + CARRIERS:
            with self.subTest(path=path):
                self.assertEqual(read(path).count(tag()), 1)
                self.assertEqual(read(path).count(self.marker), 1)

    def test_marker_text(self):
        data = read(PROBE)
        end = data.index(self.marker) + len(self.marker)
        marker = data[end - 307:end]
        self.assertTrue(marker.startswith(
            'Данные вставляются в такой последовательности '.encode('cp1251')), marker)
        declarations = marker[46:221].decode('ascii')
        for name in ('memory', 'video', 'ports', 'Regs', 'r_A', 'r_F', 'r_PC', 'r_SP'):
            self.assertIn(name, declarations)
        self.assertTrue(declarations.endswith(';'), declarations)
        self.assertEqual(marker[221:230], b' ' * 9)
        self.assertEqual(marker[230:274],
                         'Начало вставик данных далее после двоеточия '.encode('cp1251'))
        self.assertEqual(marker[274:], self.marker)
        self.assertEqual(data[end:end + 83984], bytes(83984))  # unwritten: all zero

    def test_stripped_probe_takes_the_image(self):
        stripped = self.path('probe-stripped')
        subprocess.run(['strip', '-o', stripped, PROBE], check=True)
        image = make_image(3)
        result = self.embed(stripped, self.image_file(image))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(run_probe(stripped), expected_output(image))

    def test_no_relocation_falls_inside_the_image(self):
        data = read(PROBE)
        start = data.index(self.marker) + len(self.marker)
        segments = subprocess.run(['readelf', '-lW', PROBE], capture_output=True, text=True,
                                  check=True).stdout
        address = None
        for line in segments.splitlines():
            fields = line.split()
            if fields[:1] == ['LOAD']:
                offset, vaddr, filesz = (int(fields[i], 16) for i in (1, 2, 4))
                if offset <= start and start + IMAGE_SIZE <= offset + filesz:
                    address = vaddr + start - offset
        self.assertIsNotNone(address, 'the image lies in no loaded segment')
        relocations = subprocess.run(['readelf', '-rW', PROBE], capture_output=True, text=True,
                                     check=True).stdout
        for line in relocations.splitlines():
            fields = line.split()
            if len(fields) >= 3 and all(c in '0123456789abcdef' for c in fields[0]):
                at = int(fields[0], 16)
                self.assertFalse(address - 8 < at < address + IMAGE_SIZE, line)


class RefusalTest(TempDirTest):
    """Every refusal reports, exits non-zero and leaves the executable exactly as it was."""

    def setUp(self):
        super().setUp()
        self.probe = self.probe_copy()
        os.chmod(self.probe, 0o751)
        self.before = read(self.probe)
        self.good_image = self.image_file(make_image(1))

    def assert_refused(self, result, executable, message, status=1):
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        self.assertIn(message, result.stderr)
        if executable == self.probe:
            self.assertEqual(read(self.probe), self.before)
            self.assertEqual(stat.S_IMODE(os.stat(self.probe).st_mode), 0o751)
        leftovers = [n for n in os.listdir(self.dir) if n.startswith('.')]  # temporary files
        self.assertEqual(leftovers, [])

    def test_image_of_another_length(self):
        for size in (0, 1, IMAGE_SIZE - 1, IMAGE_SIZE + 1, 2 * IMAGE_SIZE):
            with self.subTest(size=size):
                image = self.image_file(bytes(size), 'image-%d.bin' % size)
                result = self.embed(self.probe, image)
                self.assert_refused(result, self.probe, 'is %d bytes long' % size)

    def test_executable_without_marker(self):
        other = self.path('no-marker')
        shutil.copy2(TOOL, other)  # carries the tag but never followed by the colon
        write(other, read(other).replace(self.marker, b''))
        before = read(other)
        result = self.embed(other, self.good_image)
        self.assert_refused(result, other, 'no image marker')
        self.assertEqual(read(other), before)

    def test_marker_twice(self):
        target = self.path('twice')
        before = b'x' * 100 + (self.marker + bytes(IMAGE_SIZE)) * 2
        write(target, before)
        result = self.embed(target, self.good_image)
        self.assert_refused(result, target, 'occurs 2 times')
        self.assertEqual(read(target), before)

    def test_image_that_holds_the_marker(self):
        # Embedded, it would be a second marker, and no later image could be written.
        for offset in (0x8010, IMAGE_SIZE - len(self.marker)):
            with self.subTest(offset=offset):
                image = bytearray(make_image(1))
                image[offset:offset + len(self.marker)] = self.marker
                path = self.image_file(bytes(image), 'marked.bin')
                result = self.embed(self.probe, path)
                self.assert_refused(
                    result, self.probe, '%s: holds the image marker (%s) at offset %d; an image '
                    'that holds it cannot be embedded' % (path, self.marker.decode(), offset))
        result = self.embed(self.probe, self.good_image)  # the executable stays embeddable
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(run_probe(self.probe), expected_output(make_image(1)))

    def test_block_after_marker_shorter_than_image(self):
        target = self.path('short')
        before = b'head' + self.marker + bytes(IMAGE_SIZE - 1)
        write(target, before)
        result = self.embed(target, self.good_image)
        self.assert_refused(result, target, 'only %d bytes follow' % (IMAGE_SIZE - 1))
        self.assertEqual(read(target), before)

    def test_files_that_cannot_be_read(self):
        missing = self.path('missing')
        cases = [(self.probe, missing), (missing, self.good_image)]
        for executable, image in cases:
            with self.subTest(executable=executable, image=image):
                result = self.embed(executable, image)
                self.assert_refused(result, executable, 'cannot read')
        self.assertEqual(read(self.probe), self.before)

    def test_failed_write_leaves_the_executable(self):
        def small_file_limit():  # the write fails, for root as for anyone; SIGXFSZ as by default
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        result = self.embed(self.probe, self.good_image, preexec_fn=small_file_limit)
        self.assert_refused(result, self.probe, 'cannot write: File too large')

    @unittest.skipIf(os.geteuid() == 0, 'root writes into read-only folders')
    def test_read_only_folder(self):
        os.chmod(self.dir, 0o555)
        self.addCleanup(os.chmod, self.dir, 0o755)
        result = self.embed(self.probe, self.good_image)
        self.assert_refused(result, self.probe, 'cannot write')

    def test_usage_errors(self):
        for args in ([], [self.probe], [self.probe, self.good_image, 'extra'],
                     ['--bogus', self.probe, self.good_image]):
            with self.subTest(args=args):
                result = self.embed(*args)
                self.assert_refused(result, self.probe, 'Usage:', status=2)

    def test_help(self):
        result = self.embed('--help')
        self.assertEqual(result.returncode, 0)
        self.assertIn('Usage: lumbrek-embed EXECUTABLE IMAGE', result.stdout)
        self.assertEqual(read(self.probe), self.before)


class SafetyTest(TempDirTest):
    """Files the tool must not block on, read whole or patch, and stop signals while it writes.

    Each case starts from a folder holding the probe (mode 0751) and an image; every refusal names
    the file and the reason, and leaves every entry of the folder as it was.
    """

    def setUp(self):
        super().setUp()
        self.fresh()

    def fresh(self):
        for name in os.listdir(self.dir):
            path = self.path(name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        os.chmod(self.probe_copy(), 0o751)
        self.image_file(make_image(1))

    def snapshot(self):
        """Each entry's mode, size and link target or (for a file up to 64 MiB) contents hash."""
        entries = {}
        for name in os.listdir(self.dir):
            if name == 'trace.txt':
                continue
            path = self.path(name)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                what = os.readlink(path)
            elif stat.S_ISREG(info.st_mode) and info.st_size <= 64 << 20:
                what = hashlib.sha1(read(path)).hexdigest()
            else:
                what = None
            entries[name] = (oct(info.st_mode), info.st_size, what)
        return entries

    def run_tool(self, args, prefix=(), pass_fds=(), stdout=subprocess.PIPE):
        try:
            return subprocess.run([*prefix, TOOL, *args], cwd=self.dir, input='', stdout=stdout,
                                  stderr=subprocess.PIPE, text=True, timeout=30,
                                  pass_fds=pass_fds)
        except subprocess.TimeoutExpired:
            self.fail('blocked: %s' % ' '.join(args))

    def test_refusals(self):
        def fifo(name):
            return lambda: os.mkfifo(self.path(name))

        def folder(name):
            return lambda: os.mkdir(self.path(name))

        def sparse(name, size):
            return lambda: os.truncate(self.image_file(b'', name), size)

        def symlink(target, name):
            return lambda: os.symlink(target, self.path(name))

        def hard_link(target, name):
            return lambda: os.link(self.path(target), self.path(name))

        def nothing():
            pass

        limit = 256 << 20
        cases = [  # what, setup, arguments, exit status, first line of stderr after the tool name
            ('executable is a FIFO', fifo('fifo'), ['fifo', 'image.bin'], 1,
             'fifo: not a regular file (a FIFO)'),
            ('image is a FIFO', fifo('fifo'), ['probe', 'fifo'], 1,
             'fifo: not a regular file (a FIFO)'),
            ('executable is a folder', folder('dir'), ['dir', 'image.bin'], 1,
             'dir: not a regular file (a directory)'),
            ('image is a folder', folder('dir'), ['probe', 'dir'], 1,
             'dir: not a regular file (a directory)'),
            ('8 GiB sparse image', sparse('big', 8 << 30), ['probe', 'big'], 1,
             'big: is 8589934592 bytes long; an image is exactly 82188 bytes'),
            ('8 GiB sparse executable', sparse('big', 8 << 30), ['big', 'image.bin'], 1,
             'big: is 8589934592 bytes long; the largest accepted is %d bytes' % limit),
            ('executable one byte over the limit', sparse('big', limit + 1), ['big', 'image.bin'],
             1, 'big: is %d bytes long; the largest accepted is %d bytes' % (limit + 1, limit)),
            ('image is the executable', nothing, ['probe', 'probe'], 1,
             'probe: is the executable probe (the same file)'),
            ('image is a hard link to the executable', hard_link('probe', 'link'),
             ['probe', 'link'], 1, 'link: is the executable probe (the same file)'),
            ('image is a symbolic link to the executable', symlink('probe', 'link'),
             ['probe', 'link'], 1, 'link: is the executable probe (the same file)'),
            ('executable is a symbolic link to the image', symlink('image.bin', 'link'),
             ['link', 'image.bin'], 1, 'image.bin: is the executable link (the same file)'),
            ('executable links nowhere', symlink('missing', 'link'), ['link', 'image.bin'], 1,
             'link: not writing through a dangling symbolic link'),
            ('--tag twice', nothing, ['--tag', '--tag'], 2, '--tag given more than once'),
        ]
        # Standard input and output are pipes here (see run_tool): named as files, they are
        # refused as the FIFOs they are, under the name given.
        for stream in ('/dev/stdin', '/dev/stdout'):
            cases += [('executable is %s, a pipe' % stream, nothing, [stream, 'image.bin'], 1,
                       '%s: not a regular file (a FIFO)' % stream),
                      ('image is %s, a pipe' % stream, nothing, ['probe', stream], 1,
                       '%s: not a regular file (a FIFO)' % stream)]
        for what, setup, args, status, message in cases:
            with self.subTest(what):
                self.fresh()
                setup()
                before = self.snapshot()
                result = self.run_tool(args)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stderr.split('\n')[0], 'lumbrek-embed: ' + message)
                self.assertEqual(self.snapshot(), before)

    def test_descriptor_of_a_file_with_no_name(self):
        """A descriptor's link (/dev/fd/N) to an executable whose name was removed reads
        "NAME (deleted)": refused, and a file someone made under that name is left as it was. An
        executable that keeps another name (a hard link) is refused as well: the name its link
        gives is not the file."""
        no_name = 'the file has no name (deleted)'
        elsewhere = 'the file is not found under the name its symbolic link gives'
        long_name = 'p' * 255  # "NAME (deleted)" is too long to be a name
        cases = [  # what, link, executable, a second name kept, decoy beside it, message
            ('deleted', '/dev/fd/', 'probe', False, False, no_name),
            ('deleted, decoy beside it', '/dev/fd/', 'probe', False, True, no_name),
            ('deleted, by /proc, decoy beside it', '/proc/self/fd/', 'probe', False, True,
             no_name),
            ('deleted, longest name', '/dev/fd/', long_name, False, False, no_name),
            ('hard link kept', '/dev/fd/', 'probe', True, False, elsewhere),
            ('hard link kept, decoy beside it', '/dev/fd/', 'probe', True, True, elsewhere),
        ]
        for what, link, name, hard_link, decoy, message in cases:
            with self.subTest(what):
                self.fresh()
                if name != 'probe':
                    os.rename(self.path('probe'), self.path(name))
                fd = os.open(self.path(name), os.O_RDONLY)
                self.addCleanup(os.close, fd)
                contents = read(self.path(name))
                if hard_link:
                    os.link(self.path(name), self.path('kept'))
                os.remove(self.path(name))
                if decoy:
                    write(self.path(name + ' (deleted)'), b"someone else's file")
                before = self.snapshot()
                executable = '%s%d' % (link, fd)
                result = self.run_tool([executable, 'image.bin'], pass_fds=(fd,))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr,
                                 'lumbrek-embed: %s: %s\n' % (executable, message))
                self.assertEqual(self.snapshot(), before)
                self.assertEqual(os.pread(fd, len(contents) + 1, 0), contents)

    def test_descriptor_open_for_appending(self):
        """An executable named by a descriptor open for appending (the shell's >>) would be
        replaced, not added to: refused, and the executable left as it was, however the link
        reaches the descriptor. One open for writing that neither appends nor empties the file
        (as the shell's 1<> does, where > would leave no marker to find) is written through."""
        append = os.O_WRONLY | os.O_APPEND
        cases = [  # what, flags of the descriptor, executable (%d: its number), refused
            ('/dev/fd/N', append, '/dev/fd/%d', True),
            ('/proc/self/fd/N', append, '/proc/self/fd/%d', True),
            ('/proc/thread-self/fd/N', append, '/proc/thread-self/fd/%d', True),
            ('read and append', os.O_RDWR | os.O_APPEND, '/dev/fd/%d', True),
            ('a symbolic link to /dev/fd/N', append, 'link', True),
            ('/dev/stdout', append, '/dev/stdout', True),
            ('/dev/fd/N, writing', os.O_WRONLY, '/dev/fd/%d', False),
            ('/dev/stdout, 1<>', os.O_RDWR, '/dev/stdout', False),
        ]
        for what, flags, executable, refused in cases:
            with self.subTest(what):
                self.fresh()
                fd = os.open(self.path('probe'), flags)
                self.addCleanup(os.close, fd)
                if '%d' in executable:
                    executable %= fd
                if executable == 'link':
                    os.symlink('/dev/fd/%d' % fd, self.path('link'))
                before = self.snapshot()
                stdout = fd if executable == '/dev/stdout' else subprocess.PIPE
                result = self.run_tool([executable, 'image.bin'], pass_fds=(fd,), stdout=stdout)
                if refused:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stderr, 'lumbrek-embed: %s: open for appending; the '
                                     'file would be replaced whole, not added to\n' % executable)
                    self.assertEqual(self.snapshot(), before)
                else:
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(run_probe(self.path('probe')),
                                     expected_output(make_image(1)))

    def test_stop_signal_while_writing(self):
        """strace sends the signal as the tool enters its first write, the one into the temporary
        file (the trace shows it): the tool removes that file and ends by the signal, and the
        executable keeps its contents and mode."""
        for name in ('TERM', 'INT', 'HUP'):
            with self.subTest(signal=name):
                self.fresh()
                before = self.snapshot()
                result = self.run_tool(['probe', 'image.bin'], prefix=[
                    STRACE, '-f', '-qq', '-y', '-o', 'trace.txt', '-e', 'trace=write',
                    '-e', 'inject=write:signal=%s:when=1' % name])
                number = getattr(signal, 'SIG' + name)
                self.assertIn(result.returncode, (-number, 128 + number), result.stderr)
                self.assertEqual(self.snapshot(), before)
                self.assertIn('/.probe.', read(self.path('trace.txt')).decode())


class RewriteTest(TempDirTest):
    """Only the 82,188 bytes after the colon change, however often the step runs."""

    def test_longest_file_names(self):
        # 255 bytes, the most a name may have: the temporary file beside it gets a shorter name.
        for name in ('p' * 255, 'ж' * 127 + 'x'):
            with self.subTest(name=name):
                probe = self.probe_copy(name)
                for seed in (1, 2):
                    result = self.embed(probe, self.image_file(make_image(seed)))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(run_probe(probe), expected_output(make_image(seed)))
                self.assertEqual(sorted(os.listdir(self.dir)), sorted([name, 'image.bin']))
                os.remove(probe)

    def test_twice_leaves_the_second_image(self):
        probe = self.probe_copy()
        before = read(probe)
        start = before.index(self.marker) + len(self.marker)
        for seed in (1, 2):
            result = self.embed(probe, self.image_file(make_image(seed), 'image%d' % seed))
            self.assertEqual(result.returncode, 0, result.stderr)
        after = read(probe)
        self.assertEqual(len(after), len(before))
        self.assertEqual(after[:start], before[:start])
        self.assertEqual(after[start:start + IMAGE_SIZE], make_image(2))
        self.assertEqual(after[start + IMAGE_SIZE:], before[start + IMAGE_SIZE:])
        self.assertEqual(run_probe(probe), expected_output(make_image(2)))

    def test_exact_fit_at_end_of_file(self):
        target = self.path('exact')
        write(target, b'head' + self.marker + bytes(IMAGE_SIZE))
        result = self.embed(target, self.image_file(make_image(1)))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(target), b'head' + self.marker + make_image(1))

    def test_mode_is_kept(self):
        for mode in (0o755, 0o751, 0o555, 0o700):
            with self.subTest(mode=oct(mode)):
                probe = self.probe_copy('probe-%o' % mode)
                os.chmod(probe, mode)
                result = self.embed(probe, self.image_file(make_image(1)))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(probe).st_mode), mode)

    def test_symbolic_link_patches_its_target(self):
        probe = self.probe_copy()
        link = self.path('link')
        os.symlink('probe', link)
        result = self.embed(link, self.image_file(make_image(1)))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(run_probe(probe), expected_output(make_image(1)))

    def test_descriptor_of_a_named_file_patches_it(self):
        probe = self.probe_copy()
        fd = os.open(probe, os.O_RDONLY)
        self.addCleanup(os.close, fd)
        result = self.embed('/dev/fd/%d' % fd, self.image_file(make_image(1)), pass_fds=(fd,))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(run_probe(probe), expected_output(make_image(1)))

    def test_relative_path_in_current_folder(self):
        self.probe_copy()
        result = self.embed('probe', self.image_file(make_image(2)), cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(run_probe(self.path('probe')), expected_output(make_image(2)))


def main():
    global TOOL, PROBE, STRACE, CARRIERS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument('--tool')
    parser.add_argument('--probe')
    parser.add_argument('--strace')
    parser.add_argument('--carrier', action='append', default=[])
    parser.add_argument('--write-image')
    parser.add_argument('--check-output')
    args, rest = parser.parse_known_args()
    if args.write_image:
        write(args.write_image, make_image(5))
        return 0
    if args.check_output:
        got, want = run_probe(args.check_output), expected_output(make_image(5))
        for name in sorted(set(got) | set(want)):
            if got.get(name) != want.get(name):
                print('%s: got %s, want %s' % (name, got.get(name), want.get(name)))
        return 0 if got == want else 1
    TOOL, PROBE, STRACE, CARRIERS = args.tool, args.probe, args.strace, args.carrier
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == '__main__':
    sys.exit(main())
