// Puts the page together (its files, the board and rules packages, the engine) and serves it on this machine.
//   node web/serve.mjs --assemble build/web        the static files, for any web server
//   node web/serve.mjs --root build/web [--port N] serves them and prints the address
import { cpSync, createReadStream, existsSync, mkdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repository = resolve(here, '..');

function argument(name) {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : undefined;
}

export function assemble(out, engine = join(repository, 'build/wasm')) {
  const modules = join(here, 'node_modules');
  const sources = [
    [join(here, 'index.html'), 'index.html'],
    [join(here, 'style.css'), 'style.css'],
    [join(here, 'src'), 'src'],
    [join(modules, 'chessops/dist/esm'), 'vendor/chessops'],
    [join(modules, '@badrap/result/dist/mjs'), 'vendor/badrap-result'],
    [join(modules, 'cm-chessboard/src'), 'vendor/cm-chessboard/src'],
    [join(modules, 'cm-chessboard/assets'), 'vendor/cm-chessboard/assets'],
    [join(engine, 'velkoro.js'), 'engine/velkoro.js'],
    [join(engine, 'velkoro.wasm'), 'engine/velkoro.wasm'],
  ];
  for (const [from] of sources)
    if (!existsSync(from)) throw new Error(`${from} is missing (make wasm builds the engine, npm ci in web/ the packages)`);
  rmSync(out, { recursive: true, force: true });
  for (const [from, to] of sources) {
    mkdirSync(join(out, to, '..'), { recursive: true });
    cpSync(from, join(out, to), { recursive: true });
  }
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.css': 'text/css', '.svg': 'image/svg+xml', '.wasm': 'application/wasm', '.json': 'application/json',
  '.map': 'application/json', '.png': 'image/png',
};

// Resolves with the address once the server listens; port 0 takes any free one.
export function serve(root, port = 0) {
  root = resolve(root);
  const server = createServer((request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    // Isolated from other origins, so that a build with threads may share its memory.
    response.writeHead(200, {
      'content-type': types[extname(file)] || 'application/octet-stream',
      'cross-origin-opener-policy': 'same-origin',
      'cross-origin-embedder-policy': 'require-corp',
      'cache-control': 'no-cache',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((done, fail) => {
    server.on('error', fail);
    server.listen(port, '127.0.0.1', () => done({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (process.argv[1] && resolve(process.argv[1]) == resolve(here, 'serve.mjs')) {
  const out = argument('--assemble');
  if (out) {
    assemble(resolve(out));
    console.log(`page assembled in ${resolve(out)}`);
  } else {
    const root = argument('--root') || join(repository, 'build/web');
    const port = Number(argument('--port') || process.env.PORT || 8080);
    serve(root, port)
      .catch((error) => (error.code == 'EADDRINUSE' ? serve(root, 0) : Promise.reject(error)))
      .then(({ url }) => console.log(`serving ${root} at ${url}`));
  }
}
