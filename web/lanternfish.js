// The page: the files the user opened as a tree, the shown picture, playback paced by the sound
// (Web Audio) or by the frame times, saving, and the core's messages. The core runs in a worker
// (worker.js) that reads the files where they are.

const $ = (id) => document.getElementById(id);
const kMaxFileSize = 2 ** 31; // the core's file reads take 32-bit offsets in the browser

// ---- the worker, one promise per request
const worker = new Worker('worker.js');
let nextRequest = 1;
const waiting = new Map();
worker.onmessage = ({ data }) => {
  const settle = waiting.get(data.id);
  waiting.delete(data.id);
  if (settle) settle(data);
};
function ask(op, fields = {}) {
  const id = nextRequest++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    worker.postMessage({ id, op, ...fields });
  });
}

// ---- messages
function report(text) {
  const item = document.createElement('li');
  item.textContent = text;
  $('message-list').append(item);
}
function reportAll(list) {
  for (const text of list || []) report(text);
}

// ---- the tree: nodes {name, path, dir, children, expanded}
const roots = [];
let selected = null;
const leafName = (path) => path.split('/').filter(Boolean).pop() || path;

function findChild(list, name) {
  return list.find((node) => node.name === name);
}

// Puts a file under its folders (a folder's files keep their relative paths).
function addFile(relative) {
  const parts = relative.split('/').filter(Boolean);
  let list = roots;
  let path = '/in';
  for (let i = 0; i < parts.length; ++i) {
    path += `/${parts[i]}`;
    const last = i === parts.length - 1;
    let node = findChild(list, parts[i]);
    if (!node) {
      node = { name: parts[i], path, dir: !last, children: last ? null : [], expanded: true };
      list.push(node);
    }
    list = node.children || [];
  }
  return path;
}

function nodeAt(path, list = roots) {
  for (const node of list) {
    if (node.path === path) return node;
    if (node.children) {
      const found = nodeAt(path, node.children);
      if (found) return found;
    }
  }
  return null;
}

// A disc image or BIG archive becomes a folder of its entries, named IMAGE//PATH.
async function openContainer(node) {
  const { entries, messages } = await ask('list', { path: node.path });
  reportAll(messages);
  if (!entries) return;
  node.dir = true;
  node.container = true;
  node.expanded = false;
  node.children = [];
  const folders = new Map([['', node.children]]);
  for (const entry of entries) {
    // A packed file of a BIG archive inside the disc is ARCHIVE//ITEM, under the archive.
    const packed = entry.path.lastIndexOf('//');
    const cut = packed >= 0 ? packed : entry.path.lastIndexOf('/');
    const parent = folders.get(cut < 0 ? '' : entry.path.slice(0, cut)) || node.children;
    const child = {
      name: leafName(entry.path),
      path: `${node.path}//${entry.path}`,
      dir: entry.dir,
      children: entry.dir ? [] : null,
      expanded: false,
      container: Boolean(entry.archive),
    };
    parent.push(child);
    if (entry.dir) folders.set(entry.path, child.children);
  }
}

function visibleNodes(list = roots, out = []) {
  for (const node of list) {
    out.push(node);
    if (node.dir && node.expanded) visibleNodes(node.children, out);
  }
  return out;
}

function renderTree() {
  const build = (list, level) =>
    list.map((node) => {
      const item = document.createElement('li');
      item.setAttribute('role', 'treeitem');
      item.setAttribute('aria-label', node.name);
      item.setAttribute('aria-level', String(level));
      item.setAttribute('aria-selected', node === selected ? 'true' : 'false');
      item.dataset.path = node.path;
      const label = document.createElement('span');
      label.textContent = node.name;
      item.append(label);
      if (node.dir) {
        item.setAttribute('aria-expanded', node.expanded ? 'true' : 'false');
        const group = document.createElement('ul');
        group.setAttribute('role', 'group');
        group.append(...build(node.children, level + 1));
        item.append(group);
      }
      return item;
    });
  const tree = $('tree');
  tree.replaceChildren(...build(roots, 1));
  const active = selected && tree.querySelector(`li[data-path="${CSS.escape(selected.path)}"]`);
  if (active) tree.setAttribute('aria-activedescendant', (active.id = 'tree-active'));
}

// A file shows itself; a disc image or archive shows what it holds in the information pane.
async function choose(node) {
  selected = node;
  renderTree();
  if (!node.dir || node.container) await showFile(node.path);
}

$('tree').addEventListener('click', (event) => {
  const item = event.target.closest('li[role="treeitem"]');
  if (!item) return;
  const node = nodeAt(item.dataset.path);
  if (!node) return;
  $('tree').focus(); // the keys go on from the item clicked
  if (node.dir) node.expanded = !node.expanded;
  choose(node);
});

$('tree').addEventListener('keydown', (event) => {
  const nodes = visibleNodes();
  const at = nodes.indexOf(selected);
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    const next = nodes[Math.max(0, Math.min(nodes.length - 1, at + (event.key === 'ArrowDown' ? 1 : -1)))];
    if (next) choose(next);
  } else if (event.key === 'Enter' && selected) {
    event.preventDefault();
    if (selected.dir) {
      selected.expanded = !selected.expanded;
      renderTree();
    } else {
      showFile(selected.path);
    }
  } else if (event.key === ' ') {
    event.preventDefault();
    if (player.playing) pause();
    else play();
  }
});

// ---- opening files
async function openFiles(fileList) {
  const files = [];
  for (const file of fileList) {
    if (file.size >= kMaxFileSize) {
      report(`${file.name}: files over 2 GiB are not supported in the browser`);
      continue;
    }
    files.push({ name: file.webkitRelativePath || file.name, file });
  }
  if (!files.length) return;
  await ask('mount', { files });
  const added = files.map((f) => nodeAt(addFile(f.name)) || null).filter(Boolean);
  for (const node of added) await openContainer(node);
  renderTree();
  if (added.length && !selected) await choose(added[0]);
}

$('open-files').addEventListener('change', (event) => openFiles(event.target.files));
$('open-folder').addEventListener('change', (event) => openFiles(event.target.files));
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  openFiles(event.dataTransfer.files);
});

// ---- the shown file
const player = {
  description: null,
  picture: null, // {width, height, rgba}
  frame: 0,
  times: [0],
  duration: 0,
  playing: false,
  origin: 0, // the clock's reading at position 0
  position: 0, // seconds, while paused
  samples: null,
  audio: null, // {context, buffer, source, gain, analyser}
  muted: false,
  pending: false,
  stats: { shown: [], late: 0 },
};

function frameDuration(times, i) {
  if (i + 1 < times.length) return times[i + 1] - times[i];
  return times.length > 1 ? times[i] - times[i - 1] : 1 / 12;
}

function fitScale(width, height) {
  const view = $('view');
  for (let s = 4; s > 1; --s) {
    if (width * s <= view.clientWidth && height * s <= view.clientHeight) return s;
  }
  return 1;
}

function drawPicture() {
  const picture = player.picture;
  const canvas = $('picture');
  const cursor = $('cursor');
  if (!picture || !picture.width || !picture.height) {
    canvas.width = canvas.height = 0;
    cursor.width = cursor.height = 0;
    return;
  }
  if (canvas.width !== picture.width || canvas.height !== picture.height) {
    canvas.width = cursor.width = picture.width;
    canvas.height = cursor.height = picture.height;
  }
  const transparent = $('transparency').checked;
  // A movie's frames are opaque: drawn as they come. Other pictures are made opaque unless their
  // transparency is to be shown.
  const opaque = player.description && player.description.kind === 'movie';
  let rgba = new Uint8ClampedArray(picture.rgba.buffer, picture.rgba.byteOffset, picture.rgba.length);
  if (!transparent && !opaque) {
    rgba = new Uint8ClampedArray(rgba);
    for (let i = 3; i < rgba.length; i += 4) rgba[i] = 255;
  }
  canvas.getContext('2d').putImageData(new ImageData(rgba, picture.width, picture.height), 0, 0);
  canvas.classList.toggle('checker', transparent);
  const chosen = Number($('zoom').value);
  const scale = chosen || fitScale(picture.width, picture.height);
  for (const c of [canvas, cursor]) {
    c.style.width = `${picture.width * scale}px`;
    c.style.height = `${picture.height * scale}px`;
  }
  drawCursor();
}

// The position heard, as a line across a sound file's waveform.
function drawCursor() {
  const cursor = $('cursor');
  const context = cursor.getContext('2d');
  context.clearRect(0, 0, cursor.width, cursor.height);
  if (!player.description || player.description.kind !== 'sound' || !player.duration) return;
  const x = Math.round((currentPosition() / player.duration) * (cursor.width - 1));
  context.fillStyle = '#ff5050';
  context.fillRect(x, 0, 1, cursor.height);
}

function describe() {
  const d = player.description;
  const lines = [];
  if (d) {
    const n = player.times.length;
    lines.push(`Kind: ${d.kind}`);
    lines.push(`Size: ${d.size} bytes`);
    lines.push(`Picture: ${d.width} x ${d.height}`);
    lines.push(`Frame: ${Math.min(player.frame + 1, n)} of ${n}`);
    lines.push(`Time: ${currentPosition().toFixed(3)} s of ${player.duration.toFixed(3)} s`);
    if (d.sound) {
      lines.push(`Sound: ${d.sound.rate} Hz, ${d.sound.channels} channel${d.sound.channels === 1 ? '' : 's'}, ` +
        `${(d.sound.frames / d.sound.rate).toFixed(3)} s`);
    }
    lines.push(...d.info);
  }
  $('info-lines').replaceChildren(...lines.map((text) => {
    const line = document.createElement('div');
    line.textContent = text;
    return line;
  }));
  const slider = $('position');
  slider.max = String(Math.max(0, player.times.length - 1));
  slider.value = String(player.frame);
  if (d && d.kind === 'sound') {
    slider.max = '1000';
    slider.value = String(player.duration ? Math.round((currentPosition() / player.duration) * 1000) : 0);
  }
  updateControls();
}

function updateControls() {
  const d = player.description;
  const moving = d && (player.times.length > 1 || d.sound);
  $('play').disabled = !moving || player.playing;
  $('pause').disabled = !player.playing;
  $('step').disabled = !d || player.times.length < 2;
  $('back').disabled = !d || player.times.length < 2;
  $('position').disabled = !moving;
  $('mute').disabled = !(d && d.sound);
  $('save-png').disabled = !(player.picture && player.picture.width);
  $('save-wav').disabled = !(d && d.sound);
}

async function showFile(path) {
  pause();
  stopAudio();
  prefetched = null;
  const answer = await ask('open', { path });
  if (answer.error) {
    report(`${path}: ${answer.error}`);
    return;
  }
  const d = answer.description;
  player.description = d;
  player.picture = answer.picture;
  player.samples = answer.samples || null;
  player.frame = 0;
  player.position = 0;
  player.times = d.frameTimes.length ? d.frameTimes : [0];
  const n = player.times.length;
  player.duration = n > 1 ? player.times[n - 1] + frameDuration(player.times, n - 1) : 0;
  if (d.sound && d.sound.frames) {
    player.duration = Math.max(player.duration, d.sound.start + d.sound.frames / d.sound.rate);
  }
  player.audio = null;
  if (d.kind === 'sound' && player.samples) player.picture = waveform(player.samples, d.sound.channels);
  reportAll(d.messages);
  drawPicture();
  describe();
}

// The picture of a sound: per column the lowest and highest sample of its stretch of time, one
// band per channel (at most two), light on dark, with each band's zero line.
function waveform(samples, channels) {
  const width = 320;
  const height = 240;
  const rgba = new Uint8Array(width * height * 4);
  const put = (x, y, [r, g, b]) => rgba.set([r, g, b, 255], (y * width + x) * 4);
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) put(x, y, [16, 24, 32]);
  const frames = Math.floor(samples.length / channels);
  const bands = Math.min(channels, 2);
  const band = Math.floor(height / Math.max(1, bands));
  // A sample's row in its band: full scale reaches the band's edges.
  const row = (b, value) => {
    const middle = b * band + Math.floor(band / 2);
    return Math.max(b * band, Math.min((b + 1) * band - 1, middle - Math.trunc((value * (band / 2 - 1)) / 32768)));
  };
  for (let b = 0; b < bands; ++b) for (let x = 0; x < width; ++x) put(x, row(b, 0), [64, 80, 96]);
  for (let x = 0; x < width && frames > 0; ++x) {
    const from = Math.floor((frames * x) / width);
    const to = Math.max(from + 1, Math.floor((frames * (x + 1)) / width));
    for (let b = 0; b < bands; ++b) {
      let low = 32767;
      let high = -32768;
      for (let f = from; f < to && f < frames; ++f) {
        const value = samples[f * channels + b];
        if (value < low) low = value;
        if (value > high) high = value;
      }
      for (let y = row(b, high); y <= row(b, low); ++y) put(x, y, [120, 220, 160]);
    }
  }
  return { width, height, rgba };
}

// ---- the clock: the sound's when there is sound, else the page's
function clockNow() {
  return player.audio ? player.audio.context.currentTime : performance.now() / 1000;
}
function currentPosition() {
  if (!player.playing) return player.position;
  return Math.min(player.duration, clockNow() - player.origin);
}

function soundBuffer(context) {
  const s = player.description.sound;
  const channels = s.channels;
  const frames = Math.floor(player.samples.length / channels);
  const buffer = context.createBuffer(channels, Math.max(1, frames), s.rate);
  for (let c = 0; c < channels; ++c) {
    const out = buffer.getChannelData(c);
    for (let i = 0; i < frames; ++i) out[i] = player.samples[i * channels + c] / 32768;
  }
  return buffer;
}

function startAudio(position) {
  const s = player.description && player.description.sound;
  if (!s || !player.samples) return;
  if (!player.audio) {
    const context = new AudioContext();
    const gain = context.createGain();
    const analyser = context.createAnalyser();
    gain.connect(analyser);
    analyser.connect(context.destination);
    player.audio = { context, buffer: soundBuffer(context), gain, analyser, source: null };
  }
  const audio = player.audio;
  audio.gain.gain.value = player.muted ? 0 : 1;
  const source = audio.context.createBufferSource();
  source.buffer = audio.buffer;
  source.connect(audio.gain);
  const now = audio.context.currentTime;
  const offset = position - s.start;
  if (offset >= 0) source.start(now, offset);
  else source.start(now - offset);
  audio.source = source;
  player.origin = now - position;
}

function stopAudio() {
  if (player.audio && player.audio.source) {
    try {
      player.audio.source.stop();
    } catch (e) {
      // never started
    }
    player.audio.source = null;
  }
}

function play() {
  const d = player.description;
  if (!d || player.playing) return;
  if (player.position >= player.duration) player.position = 0;
  player.playing = true;
  if (d.sound && player.samples) {
    startAudio(player.position);
    if (player.audio.context.state === 'suspended') player.audio.context.resume();
  } else {
    player.origin = clockNow() - player.position;
  }
  player.stats = { shown: [], late: 0 };
  updateControls();
  requestAnimationFrame(tick);
}

function pause() {
  if (!player.playing) return;
  player.position = currentPosition();
  player.playing = false;
  stopAudio();
  describe();
}

// The frame due at a position: the last whose time has come.
function frameAt(position) {
  const t = player.times;
  let lo = 0;
  let hi = t.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (t[mid] <= position + 1e-9) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The frame after the one shown is asked for at once while playing, so that it is decoded and
// copied by the time it is due.
let prefetched = null; // {index, answer: Promise}

async function showFrame(index) {
  player.pending = true;
  const answer = await (prefetched && prefetched.index === index
    ? prefetched.answer
    : ask('frame', { index }));
  prefetched = null;
  player.pending = false;
  reportAll(answer.messages);
  if (!answer.shown) return false;
  player.frame = index;
  player.picture = answer.picture;
  drawPicture();
  return true;
}

let lastDescribed = 0;
async function tick(now) {
  if (!player.playing) return;
  const position = currentPosition();
  const due = frameAt(position);
  const changed = due !== player.frame && !player.pending;
  if (changed) {
    await showFrame(due);
    const shownAt = currentPosition();
    // Late: shown after its time on screen was over.
    const late = shownAt > player.times[due] + frameDuration(player.times, due);
    player.stats.shown.push({ index: due, due: player.times[due], shownAt, late });
    if (late) player.stats.late += 1;
    if (player.playing && due + 1 < player.times.length) {
      prefetched = { index: due + 1, answer: ask('frame', { index: due + 1 }) };
    }
  }
  drawCursor();
  // The information pane follows at a few updates a second, and at once when the frame changes.
  if (changed || now - lastDescribed > 200) {
    describe();
    lastDescribed = now;
  }
  if (position >= player.duration) {
    player.playing = false;
    player.position = player.duration;
    stopAudio();
    describe();
    return;
  }
  requestAnimationFrame(tick);
}

async function stepTo(index) {
  const d = player.description;
  if (!d) return;
  const playing = player.playing;
  pause();
  prefetched = null;
  const clamped = Math.max(0, Math.min(player.times.length - 1, index));
  if (clamped !== player.frame) await showFrame(clamped);
  player.position = player.times[player.frame];
  describe();
  if (playing) play();
}

$('play').addEventListener('click', play);
$('pause').addEventListener('click', pause);
$('step').addEventListener('click', () => stepTo(player.frame + 1));
$('back').addEventListener('click', () => stepTo(player.frame - 1));
$('position').addEventListener('input', (event) => {
  const d = player.description;
  if (!d) return;
  const value = Number(event.target.value);
  if (d.kind === 'sound') {
    const playing = player.playing;
    pause();
    player.position = (value / 1000) * player.duration;
    describe();
    drawCursor();
    if (playing) play();
  } else {
    stepTo(value);
  }
});
$('mute').addEventListener('click', () => {
  player.muted = !player.muted;
  $('mute').setAttribute('aria-pressed', player.muted ? 'true' : 'false');
  if (player.audio) player.audio.gain.gain.value = player.muted ? 0 : 1;
});
$('zoom').addEventListener('change', drawPicture);
$('transparency').addEventListener('change', drawPicture);
window.addEventListener('resize', drawPicture);

// ---- saving: browser downloads named after the shown file
function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
function savedName(extension) {
  const path = player.description ? player.description.path : 'picture';
  const frame = player.times.length > 1 ? `_fr_${player.frame}` : '';
  return `${leafName(path)}${frame}${extension}`;
}

$('save-png').addEventListener('click', () => {
  const picture = player.picture;
  if (!picture || !picture.width) return;
  // The picture's own pixels, with the transparency the console gives them, whatever is shown.
  const canvas = document.createElement('canvas');
  canvas.width = picture.width;
  canvas.height = picture.height;
  const rgba = new Uint8ClampedArray(picture.rgba);
  canvas.getContext('2d').putImageData(new ImageData(rgba, picture.width, picture.height), 0, 0);
  canvas.toBlob((blob) => download(blob, savedName('.png')), 'image/png');
});
$('save-wav').addEventListener('click', async () => {
  const { wav } = await ask('wav');
  if (wav && wav.length) download(new Blob([wav], { type: 'audio/wav' }), `${leafName(player.description.path)}.wav`);
  else report('the sound is too long for a WAV file');
});

// What the tests and the benchmark read: playback statistics and the sound reaching the graph.
window.lanternfishPage = {
  stats: () => player.stats,
  soundLevel() {
    if (!player.audio) return 0;
    const data = new Float32Array(player.audio.analyser.fftSize);
    player.audio.analyser.getFloatTimeDomainData(data);
    return data.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  },
  audioState: () => (player.audio ? player.audio.context.state : 'none'),
};

updateControls();
