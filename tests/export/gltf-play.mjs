// node gltf-play.mjs MODULES FILE.glb ANIMATION: plays the named animation of a glTF file in
// three.js (its GLTFLoader and AnimationMixer, from MODULES/three) and prints, at every key time
// of the animation, the world position of every named node of the scene:
//   <key index> <time> <node name> <x> <y> <z>
// in glTF's metres and axes. Exit 1 when the file does not load or has no such animation.
import {readFileSync} from 'node:fs';
import {pathToFileURL} from 'node:url';

const [modules, file, wanted] = process.argv.slice(2);
const three = await import(pathToFileURL(`${modules}/three/build/three.module.js`).href);
const {GLTFLoader} = await import(pathToFileURL(`${modules}/three/examples/jsm/loaders/GLTFLoader.js`).href);

const bytes = readFileSync(file);
const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
let gltf;
try {
  gltf = await new Promise((resolve, reject) => new GLTFLoader().parse(data, '', resolve, reject));
} catch (error) {
  console.error(`${file}: three.js cannot load it: ${error.message || error}`);
  process.exit(1);
}
const clip = gltf.animations.find((a) => a.name === wanted);
if (!clip) {
  console.error(`${file}: no animation ${wanted} (has ${gltf.animations.map((a) => a.name).join(', ')})`);
  process.exit(1);
}
const times = clip.tracks[0].times;
const scene = gltf.scene;
const mixer = new three.AnimationMixer(scene);
const action = mixer.clipAction(clip);
action.setLoop(three.LoopOnce, 1); // the last key is played, not wrapped to the first
action.clampWhenFinished = true;
action.play();
const named = [];
scene.traverse((node) => {
  if (node.name) named.push([node.userData.name || node.name, node]);
});
const lines = [];
const at = new three.Vector3();
for (let k = 0; k < times.length; ++k) {
  mixer.setTime(times[k]);
  scene.updateMatrixWorld(true);
  for (const [name, node] of named) {
    node.getWorldPosition(at);
    lines.push(`${k} ${times[k]} ${name} ${at.x} ${at.y} ${at.z}`);
  }
}
console.log(lines.join('\n'));
