// npm run build: the WebAssembly modules, with Debian's Emscripten, from
// the library's own sources (wasm/CMakeLists.txt), into dist/.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const build = here('../build/wasm');
const dist = here('../dist');
// Debian's Emscripten finds acorn only here.
const env = { ...process.env, NODE_PATH: [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':') };
const run = (command, args) => execFileSync(command, args, { stdio: 'inherit', env });

run('emcmake', ['cmake', '-S', here('../wasm'), '-B', build, '-Wno-dev',
  // The toolchain calls the processor x86, which would bring in the x86
  // options; the SIMD kernel needs -msimd128.
  '-DEMSCRIPTEN_SYSTEM_PROCESSOR=wasm32', '-DCMAKE_BUILD_TYPE=Release', '-DCMAKE_CXX_FLAGS=-msimd128']);
run('cmake', ['--build', build, '--target', 'dravin_wasm', '-j', String(Math.min(6, (await import('node:os')).availableParallelism()))]);
mkdirSync(dist, { recursive: true });
copyFileSync(`${build}/dravin.wasm`, `${dist}/dravin.wasm`);
