UI/Effects/Flowlight
// A highlight band that sweeps across the sprite, skewed, brightest at its centre: a broad glow and
// a narrow core. The sprite's place in its texture (_WidthRate, _HeightRate, _XOffset, _YOffset)
// turns texture coordinates into the sprite's own 0..1, so a sprite cut from an atlas sweeps whole.
// The distance across the band is linear in the texture coordinates: the vertex stage works it out
// and the fragment stage only shapes the glow (a rasteriser in software pays for every fragment op).
#ifdef VERTEX
uniform mat4 uProjection;
uniform float _SkewRadio;
uniform float _Lengthlitandlar;
uniform float _MoveSpeed;
uniform float _MoveTime;
uniform float _WidthRate;
uniform float _HeightRate;
uniform float _XOffset;
uniform float _YOffset;
in vec2 aPosition;
in vec2 aTexCoord;
in vec4 aColor;
out vec2 vTexCoord;
out vec4 vColor;
out float vAcross;
void main() {
  vTexCoord = aTexCoord;
  vColor = aColor;
  vec2 local = vec2((aTexCoord.x - _XOffset) / max(_WidthRate, 1e-4), (aTexCoord.y - _YOffset) / max(_HeightRate, 1e-4));
  // One sweep from left of the sprite to right of it, then again.
  float centre = mix(-_Lengthlitandlar, 1.0 + _SkewRadio + _Lengthlitandlar, fract(_MoveTime * _MoveSpeed * 0.5));
  vAcross = local.x + local.y * _SkewRadio - centre;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _FlowlightColor;
uniform float _Power;
uniform float _LargeWidth;
uniform float _LittleWidth;
uniform highp float _Lengthlitandlar;  // shared with the vertex stage: same precision
in vec2 vTexCoord;
in vec4 vColor;
in float vAcross;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, vTexCoord) * vColor;
  float d = abs(vAcross);
  float d2 = d * d;
  float glow = (exp(-d2 / max(_LargeWidth, 1e-6)) + exp(-d2 / max(_LittleWidth, 1e-6))) * step(d, _Lengthlitandlar) * _Power;
  fragColor = vec4(base.rgb + _FlowlightColor.rgb * _FlowlightColor.a * glow * base.a, base.a);
}
#endif
