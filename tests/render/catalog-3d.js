// The catalog page as a person uses it, in Debian's headless Chromium opened from the file
// system: the count of models, a card's 3D button, the model drawn by three.js with its LOD
// buttons, the skeleton box, and no script error.
//   node --experimental-websocket catalog-3d.js CORVANE_CLI CORVANE_SAMPLE
// Exits 77 (skipped) when Chromium is not installed, saying so.
'use strict';
const {execFileSync, spawn} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const [cli, sample] = process.argv.slice(2);
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find(p => fs.existsSync(p));
if (!chromium) {
  console.log('Chromium is not installed (scripts/install-deps.sh installs it): the page was not tried');
  process.exit(77);
}
if (typeof WebSocket === 'undefined') {
  console.log('This Node.js has no WebSocket (Node.js 20 or later with --experimental-websocket): the page was not tried');
  process.exit(77);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'corvane-catalog-3d-'));
let browser = null;
// The browser is ended and waited for before its profile is removed: it writes there until
// it has gone. What it leaves is no failure of the page's.
async function cleanUp() {
  if (browser && browser.exitCode === null && browser.signalCode === null) {
    const gone = new Promise(r => browser.once('exit', r));
    browser.kill('SIGKILL');
    await Promise.race([gone, new Promise(r => setTimeout(r, 5000))]);
  }
  try { fs.rmSync(work, {recursive: true, force: true, maxRetries: 10, retryDelay: 100}); } catch (e) {}
}
const fail = async message => { console.error(message); await cleanUp(); process.exit(1); };

execFileSync(sample, [path.join(work, 'sample')]);
execFileSync(cli, ['catalog', '--size', '64', 'xmodel/sample_lamp', 'xmodel/sample_lamp_uo'],
             {cwd: path.join(work, 'sample'), stdio: 'ignore'});
const page = 'file://' + path.join(work, 'sample/obj/catalog/index.html');
const port = 9300 + (process.pid % 500);
browser = spawn(chromium, ['--headless=new', '--no-sandbox', '--disable-gpu', '--use-gl=swiftshader',
                           '--enable-unsafe-swiftshader', '--disable-background-networking', '--disable-component-update',
                           '--disable-sync', '--no-first-run', '--user-data-dir=' + path.join(work, 'profile'),
                           '--remote-debugging-port=' + port, '--window-size=1000,700', page],
                {stdio: 'ignore'});

function get(url) {
  return new Promise((ok, no) => http.get(url, r => {
    let d = '';
    r.on('data', c => d += c);
    r.on('end', () => { try { ok(JSON.parse(d)); } catch (e) { no(e); } });
  }).on('error', no));
}
const sleep = ms => new Promise(r => setTimeout(r, ms));

(async () => {
  let target = null;
  for (let i = 0; i < 100 && !target; ++i) {
    try { target = (await get('http://127.0.0.1:' + port + '/json')).find(t => t.type === 'page' && t.url.startsWith('file:')); }
    catch (e) { await sleep(200); }
  }
  if (!target) await fail('Chromium did not open the page');
  const ws = new WebSocket(target.webSocketDebuggerUrl);
  const waiting = {}, errors = [];
  let id = 0;
  ws.onmessage = m => {
    const msg = JSON.parse(m.data);
    if (msg.method === 'Runtime.exceptionThrown') errors.push(msg.params.exceptionDetails.exception.description);
    if (waiting[msg.id]) { waiting[msg.id](msg); delete waiting[msg.id]; }
  };
  await new Promise(r => ws.onopen = r);
  const send = (method, params = {}) => new Promise(ok => { const n = ++id; waiting[n] = ok; ws.send(JSON.stringify({id: n, method, params})); });
  const evaluate = async e => (await send('Runtime.evaluate', {expression: e, returnByValue: true})).result.result.value;
  await send('Runtime.enable');
  const until = async (expression, what) => {
    for (let i = 0; i < 150; ++i) {
      const value = await evaluate(expression);
      if (value) return value;
      await sleep(200);
    }
    await fail(what + ' did not happen; errors: ' + errors.join(' | '));
  };
  await until("document.readyState === 'complete' && document.getElementById('count').textContent", 'the page loading');
  const count = await evaluate("document.getElementById('count').textContent");
  if (count !== '2 of 2 models shown') await fail('the count says "' + count + '"');
  await evaluate("document.getElementById('viewerSkeleton').click(); " +
                 "document.querySelector('.model[data-model=\"sample_lamp\"] .view3d').click()");
  const status = await until("(t => t.startsWith('LOD 0:') && t)(document.getElementById('viewerStatus').textContent)",
                             'the 3D view of LOD 0');
  const lods = await evaluate("document.querySelectorAll('#viewerLods button').length");
  if (lods !== 2) await fail('the view offers ' + lods + ' LODs, not 2');
  await evaluate("document.querySelector('#viewerLods button[data-lod=\"1\"]').click()");
  await until("document.getElementById('viewerStatus').textContent.startsWith('LOD 1:')", 'the 3D view of LOD 1');
  await evaluate("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape'}))");
  if (!await evaluate("document.getElementById('viewer').hidden")) await fail('Escape did not close the view');
  if (errors.length) await fail('script errors: ' + errors.join(' | '));
  console.log('the page shows ' + count + '; ' + status);
  ws.close();
  await cleanUp();
  process.exit(0);
})().catch(e => fail(String(e)));
