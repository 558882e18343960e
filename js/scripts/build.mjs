// npm run build: the WebAssembly modules, with Debian's Emscripten, from
// the library's own sources (wasm/CMakeLists.txt), into dist/.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));
const build = here('../build/wasm');
const dist = here('../dist');
// Debian's Emscripten finds acorn only here.
const env = { ...process.env, NODE_PATH: [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':') };
const run = (command, args) => execFileSync(command, args, { stdio: 'inherit', env });

run('emcmake', ['cmake', '-S', here('../wasm'), '-B', build, '-Wno-dev',
  // The toolchain calls the processor x86, which would bring in the x86
  // options; the SIMD kernel needs -msimd128.  Link-time optimisation lets
  // the grid API inline the core's small functions (the defined-area test,
  // point by point): a tenth faster.
  '-DEMSCRIPTEN_SYSTEM_PROCESSOR=wasm32', '-DCMAKE_BUILD_TYPE=Release', '-DCMAKE_CXX_FLAGS=-msimd128 -flto',
  '-DCMAKE_EXE_LINKER_FLAGS=-flto']);
run('cmake', ['--build', build, '--target', 'dravin_wasm', 'dravin_import_wasm', 'dravin_js_abi', '-j', String(Math.min(6, (await import('node:os')).availableParallelism()))]);
mkdirSync(dist, { recursive: true });
for (const name of ['dravin.wasm', 'dravin-import.wasm']) copyFileSync(`${build}/${name}`, `${dist}/${name}`);
// The numbers src/dravin.js takes from the headers, as the module's
// compiler has them: Emscripten's program is CommonJS, which this package
// (type "module") runs only by that extension.
copyFileSync(`${build}/dravin_js_abi.js`, `${build}/dravin_js_abi.cjs`);
writeFileSync(`${dist}/abi.js`, execFileSync('node', [`${build}/dravin_js_abi.cjs`], { env }));
