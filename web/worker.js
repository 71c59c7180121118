// The page's worker: it holds the WebAssembly core and the user's files, mounted read-only with
// WORKERFS under /in so that the core reads a disc image by ranges (File.slice) instead of
// copying it into memory. The page sends one request at a time per id and gets one answer.
/* global importScripts, createLanternfishCore */
importScripts('lanternfish-core.js');

const root = '/in';
const ready = createLanternfishCore();
// Every file given so far, by its name under /in (a folder's files keep their relative paths).
const given = new Map();

// The core's messages name files by their path in the mount folder; the user knows them as
// opened, without it.
function withoutRoot(messages) {
  return (messages || []).map((message) => message.replaceAll(`${root}/`, ''));
}

function takeMessages(core) {
  return withoutRoot(JSON.parse(text(core, core._lf_take_messages())));
}

function mountAll(core) {
  const FS = core.FS;
  try {
    FS.unmount(root);
  } catch (e) {
    // nothing mounted yet
  }
  try {
    FS.mkdir(root);
  } catch (e) {
    // made by an earlier mount
  }
  const blobs = [...given].map(([name, data]) => ({ name, data }));
  FS.mount(core.WORKERFS, { blobs }, root);
}

function text(core, pointer) {
  return core.UTF8ToString(pointer);
}

function withPath(core, path, call) {
  const length = core.lengthBytesUTF8(path) + 1;
  const pointer = core._malloc(length);
  core.stringToUTF8(path, pointer, length);
  try {
    return call(pointer);
  } finally {
    core._free(pointer);
  }
}

// The picture now shown, copied out of the core's memory.
function picture(core) {
  const width = core._lf_width();
  const height = core._lf_height();
  const start = core._lf_rgba();
  const rgba = core.HEAPU8.slice(start, start + width * height * 4);
  return { width, height, rgba };
}

const operations = {
  mount(core, { files }) {
    for (const { name, file } of files) given.set(name, file);
    mountAll(core);
    return {};
  },
  list(core, { path }) {
    const listed = withPath(core, path, (p) => text(core, core._lf_list(p)));
    const messages = takeMessages(core);
    return { entries: listed ? JSON.parse(listed) : null, messages };
  },
  open(core, { path }) {
    const description = JSON.parse(withPath(core, path, (p) => text(core, core._lf_open(p))));
    description.messages = withoutRoot(description.messages);
    const result = { description, picture: picture(core) };
    const count = core._lf_sample_count();
    if (count > 0) {
      const start = core._lf_samples() >> 1;
      result.samples = core.HEAP16.slice(start, start + count);
    }
    return result;
  },
  frame(core, { index }) {
    const shown = core._lf_frame(index) === 1;
    const messages = takeMessages(core);
    return { shown, index, picture: picture(core), messages };
  },
  wav(core) {
    const size = core._lf_make_wav();
    const start = core._lf_wav();
    return { wav: core.HEAPU8.slice(start, start + size) };
  },
};

self.onmessage = async ({ data }) => {
  const core = await ready;
  let answer;
  try {
    answer = operations[data.op](core, data);
  } catch (error) {
    answer = { error: String(error && error.message ? error.message : error) };
  }
  const transfer = [];
  if (answer.picture) transfer.push(answer.picture.rgba.buffer);
  if (answer.samples) transfer.push(answer.samples.buffer);
  if (answer.wav) transfer.push(answer.wav.buffer);
  self.postMessage({ id: data.id, ...answer }, transfer);
};
