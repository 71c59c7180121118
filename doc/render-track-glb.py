# Renders the README's picture of a track's .glb file imported into Blender, in the background:
#   blender --background --factory-startup --python doc/render-track-glb.py -- AL1.glb OUT.png
# doc/track-glb.png is the sample track's AL1.glb rendered so, then cut to 64 colours to stay small:
#   ffmpeg -i OUT.png -vf "split[a][b];[a]palettegen=max_colors=64[p];[b][p]paletteuse=dither=none" \
#     doc/track-glb.png
# The camera looks down on the whole track from one side; the Workbench engine shows the textures
# as they are, without lights.
import sys

import bpy
from mathutils import Vector

source, target = sys.argv[sys.argv.index("--") + 1:][:2]
for existing in list(bpy.data.objects):
    bpy.data.objects.remove(existing)
# Flat shading: the faces carry no normals (and the default fails with Debian 12's NumPy).
bpy.ops.import_scene.gltf(filepath=source, import_shading="FLAT")

points = [o.matrix_world @ Vector(corner) for o in bpy.context.scene.objects
          if o.type == "MESH" and o.name != "Horizon" for corner in o.bound_box]
low = Vector((min(p.x for p in points), min(p.y for p in points), min(p.z for p in points)))
high = Vector((max(p.x for p in points), max(p.y for p in points), max(p.z for p in points)))
centre = (low + high) / 2
size = max((high - low).x, (high - low).y)

# The horizon is a box around everything: the picture shows the track.
bpy.data.objects["Horizon"].hide_render = True

camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
bpy.context.scene.collection.objects.link(camera)
camera.location = centre + Vector((0.3 * size, -0.75 * size, 0.75 * size))
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
camera.data.lens = 32
camera.data.clip_end = 10 * size
scene = bpy.context.scene
scene.camera = camera
scene.render.engine = "BLENDER_WORKBENCH"
scene.display.shading.light = "FLAT"
scene.display.shading.color_type = "TEXTURE"
scene.display.shading.show_backface_culling = False
scene.render.resolution_x = 720
scene.render.resolution_y = 405
scene.render.film_transparent = False
scene.world = bpy.data.worlds.new("Sky")
scene.world.color = (0.55, 0.65, 0.8)
scene.render.image_settings.color_mode = "RGB"
scene.render.image_settings.compression = 100
scene.render.filepath = target
bpy.ops.render.render(write_still=True)
