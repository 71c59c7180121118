// Reads a .glb file with the Khronos glTF validator and on its own, and prints what the tests
// compare with the OBJ, MTL and BMP files the same run wrote:
//   validator ERRORS WARNINGS              then one line per issue of those severities
//   mesh NAME
//   tri MATERIAL|X Y Z U V|X Y Z U V|X Y Z U V   (numbers as the bits of their 32-bit floats, hex)
//   line MATERIAL|X Y Z|X Y Z
//   texture MATERIAL WIDTH HEIGHT FILE     (FILE: the picture's pixels, RGB rows top first)
// Usage: node glb_dump.js VALIDATOR_MODULE_DIR FILE.glb OUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [validatorDir, glbPath, outDir] = process.argv.slice(2);
const validator = require(validatorDir);
const bytes = fs.readFileSync(glbPath);

function floatBits(view, offset) {
  return view.getUint32(offset, true).toString(16).padStart(8, '0');
}

// The pixels of a PNG of 8-bit RGB or RGBA as RGB rows, top first, undoing the row filters.
function decodePng(png) {
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6)) throw new Error('unexpected PNG kind');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = a;
      else if (filter === 2) predicted = b;
      else if (filter === 3) predicted = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  if (channels === 3) return { width, height, rgb: rows };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}

validator.validateBytes(new Uint8Array(bytes), { maxIssues: 0 }).then((report) => {
  const out = [];
  const serious = report.issues.messages.filter((m) => m.severity <= 1);
  out.push(`validator ${report.issues.numErrors} ${report.issues.numWarnings}`);
  for (const m of serious) out.push(`  ${m.code} ${m.pointer || ''} ${m.message}`);

  const jsonLength = bytes.readUInt32LE(12);
  const gltf = JSON.parse(bytes.toString('utf8', 20, 20 + jsonLength));
  const binStart = 20 + jsonLength + 8;
  const bin = new DataView(bytes.buffer, bytes.byteOffset + binStart);
  const view = (index) => gltf.bufferViews[index];
  const componentBytes = (accessor) => (accessor.componentType === 5123 ? 2 : 4);
  const element = (accessorIndex, i) => {
    const accessor = gltf.accessors[accessorIndex];
    const v = view(accessor.bufferView);
    const size = { SCALAR: 1, VEC2: 2, VEC3: 3 }[accessor.type] * componentBytes(accessor);
    return (v.byteOffset || 0) + (accessor.byteOffset || 0) + i * (v.byteStride || size);
  };
  const materialName = (p) => (p.material === undefined ? '' : gltf.materials[p.material].name);

  for (const mesh of gltf.meshes || []) {
    out.push(`mesh ${mesh.name}`);
    for (const p of mesh.primitives) {
      const indices = gltf.accessors[p.indices];
      const corner = (i) => {
        const vertex =
          indices.componentType === 5123
            ? bin.getUint16(element(p.indices, i), true)
            : bin.getUint32(element(p.indices, i), true);
        const at = element(p.attributes.POSITION, vertex);
        let text = [0, 4, 8].map((k) => floatBits(bin, at + k)).join(' ');
        if (p.attributes.TEXCOORD_0 !== undefined) {
          const uv = element(p.attributes.TEXCOORD_0, vertex);
          text += ' ' + [0, 4].map((k) => floatBits(bin, uv + k)).join(' ');
        }
        return text;
      };
      const step = p.mode === 1 ? 2 : 3;
      for (let i = 0; i + step <= indices.count; i += step) {
        const corners = [];
        for (let k = 0; k < step; ++k) corners.push(corner(i + k));
        out.push(`${step === 3 ? 'tri' : 'line'} ${materialName(p)}|${corners.join('|')}`);
      }
    }
  }
  fs.mkdirSync(outDir, { recursive: true });
  (gltf.materials || []).forEach((material, n) => {
    const texture = material.pbrMetallicRoughness && material.pbrMetallicRoughness.baseColorTexture;
    if (!texture) return;
    const image = gltf.images[gltf.textures[texture.index].source];
    const v = view(image.bufferView);
    const png = bytes.subarray(binStart + (v.byteOffset || 0), binStart + (v.byteOffset || 0) + v.byteLength);
    const picture = decodePng(Buffer.from(png));
    const file = path.join(outDir, `texture${n}.rgb`);
    fs.writeFileSync(file, picture.rgb);
    out.push(`texture ${material.name} ${picture.width} ${picture.height} ${file}`);
  });
  process.stdout.write(out.join('\n') + '\n');
}).catch((error) => {
  process.stdout.write(`validator failed: ${error}\n`);
  process.exitCode = 1;
});
