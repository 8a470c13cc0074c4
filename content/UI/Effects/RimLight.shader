UI/Effects/RimLight
// A light on the rim of the picture, coming from the direction _angle (0..1 of a full turn): the
// outer part of the picture that faces it is lit with _RimLightColor.
#ifdef VERTEX
uniform mat4 uProjection;
in vec2 aPosition;
in vec2 aTexCoord;
in vec4 aColor;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
  vTexCoord = aTexCoord;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _RimLightColor;
uniform float _angle;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, vTexCoord) * vColor;
  vec2 fromCentre = (vTexCoord - 0.5) * 2.0;
  float radius = length(fromCentre);
  float radians = _angle * 6.28318;
  float facing = max(dot(fromCentre / max(radius, 1e-4), vec2(cos(radians), sin(radians))), 0.0);
  float rim = smoothstep(0.5, 1.0, radius) * facing;
  fragColor = vec4(base.rgb + _RimLightColor.rgb * _RimLightColor.a * rim * base.a, base.a);
}
#endif
