#!/usr/bin/env python3
"""An image fragment works whatever its name sorts as.

  fragment_order_test.py SOURCE_DIR WORK_DIR CMAKE [configure arguments ...]

Copies the source tree into WORK_DIR/src, adds the test card's fragment and sources under the name
"aaa" (image/aaa.cmake, which sorts before every tool fragment), configures a fresh build folder
WORK_DIR/build, builds lumbrek-aaa alone, and checks that the program carries the composed image
right after its image marker. WORK_DIR is removed when the test ends, whether it passes or not.
"""

import os
import shutil
import subprocess
import sys

IMAGE_SIZE = 82188
LOAD_ADDRESS = 0x8000  # the test card's


def copy_tree(source, destination, work):
    """The source tree without version control, build folders (any with a CMakeCache.txt) and
    WORK_DIR itself."""
    def ignored(folder, names):
        skip = []
        for name in names:
            path = os.path.join(folder, name)
            if (name in ('.git', '__pycache__') or os.path.abspath(path) == work
                    or os.path.exists(os.path.join(path, 'CMakeCache.txt'))):
                skip.append(name)
        return skip
    shutil.copytree(source, destination, ignore=ignored, symlinks=True)


def add_fragment(image_dir, name):
    """The test card's fragment and its sources, with every 'testcard' renamed."""
    shutil.copytree(os.path.join(image_dir, 'testcard'), os.path.join(image_dir, name))
    os.rename(os.path.join(image_dir, name, 'testcard.asm'),
              os.path.join(image_dir, name, name + '.asm'))
    with open(os.path.join(image_dir, 'testcard.cmake')) as f:
        text = f.read()
    with open(os.path.join(image_dir, name + '.cmake'), 'w') as f:
        f.write(text.replace('testcard', name))


def run(command):
    print('$ ' + ' '.join(command), flush=True)
    subprocess.run(command, check=True)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def main():
    source, work, cmake = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)  # what a killed run may have left
    try:
        return check(source, work, cmake, sys.argv[4:])
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check(source, work, cmake, configure):
    tree, build = os.path.join(work, 'src'), os.path.join(work, 'build')
    copy_tree(source, tree, work)
    image_dir = os.path.join(tree, 'image')
    others = sorted(n for n in os.listdir(image_dir) if n.endswith('.cmake'))
    add_fragment(image_dir, 'aaa')
    assert 'aaa.cmake' < others[0], others  # read before every other fragment by name order

    run([cmake, '-S', tree, '-B', build, '-DCMAKE_BUILD_TYPE=Release', *configure])
    run([cmake, '--build', build, '--target', 'lumbrek-aaa', '-j2'])

    out = os.path.join(build, 'image')
    program = read(os.path.join(out, 'lumbrek-aaa'))
    image = read(os.path.join(out, 'aaa.img'))
    code = read(os.path.join(out, 'aaa.bin'))
    tag = subprocess.run([os.path.join(out, 'lumbrek-embed'), '--tag'], capture_output=True,
                         check=True).stdout.strip()
    marker = tag + b':'
    errors = []
    if len(image) != IMAGE_SIZE:
        errors.append('aaa.img is %d bytes long' % len(image))
    if not code or image[LOAD_ADDRESS:LOAD_ADDRESS + len(code)] != code:
        errors.append('aaa.img does not hold the assembled program at 0x%04X' % LOAD_ADDRESS)
    if program.count(marker) != 1:
        errors.append('the image marker occurs %d times in lumbrek-aaa' % program.count(marker))
    else:
        start = program.index(marker) + len(marker)
        if program[start:start + IMAGE_SIZE] != image:
            errors.append('lumbrek-aaa does not carry aaa.img after its image marker')
    for error in errors:
        print('FAIL: ' + error)
    if errors:
        return 1
    print('lumbrek-aaa carries its image')
    return 0


if __name__ == '__main__':
    sys.exit(main())
