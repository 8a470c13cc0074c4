UI/Effects/Flowlight
// A highlight band that sweeps across the sprite, skewed, brightest at its centre: a broad glow and
// a narrow core. The sprite's place in its texture (_WidthRate, _HeightRate, _XOffset, _YOffset)
// turns texture coordinates into the sprite's own 0..1, so a sprite cut from an atlas sweeps whole.
// Everything linear in the texture coordinates (the distance across the band, measured in each
// glow's width and in the band's half length) and everything the same for the whole sprite (the
// tint) is worked out per vertex: the fragment stage only shapes the glow, as a rasteriser in
// software pays for every operation of every fragment.
#ifdef VERTEX
uniform mat4 uProjection;
uniform vec4 _FlowlightColor;
uniform float _Power;
uniform float _LargeWidth;
uniform float _LittleWidth;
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
// The distance across the band in units of the broad glow's reach and of the narrow one's.
out vec2 vAcross;
flat out vec3 vTint;
void main() {
  vTexCoord = aTexCoord;
  vColor = aColor;
  vec2 local = vec2((aTexCoord.x - _XOffset) / max(_WidthRate, 1e-4), (aTexCoord.y - _YOffset) / max(_HeightRate, 1e-4));
  // One sweep from left of the sprite to right of it, then again.
  float centre = mix(-_Lengthlitandlar, 1.0 + _SkewRadio + _Lengthlitandlar, fract(_MoveTime * _MoveSpeed * 0.5));
  float across = local.x + local.y * _SkewRadio - centre;
  // Each glow is the bell (1 - x²)² with x = across / reach, reach = 2 sqrt(width): close to a
  // Gaussian of that variance, without an exponential per fragment. The band's half length cuts the
  // reach: nothing glows farther than that from the centre.
  float limit = max(_Lengthlitandlar, 1e-6);
  vAcross = across / vec2(min(2.0 * sqrt(max(_LargeWidth, 1e-8)), limit), min(2.0 * sqrt(max(_LittleWidth, 1e-8)), limit));
  vTint = _FlowlightColor.rgb * _FlowlightColor.a * _Power;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
in vec2 vTexCoord;
in vec4 vColor;
in highp vec2 vAcross;
flat in vec3 vTint;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, vTexCoord) * vColor;
  vec2 bells = max(1.0 - vAcross * vAcross, 0.0);
  float glow = dot(bells, bells);
  fragColor = vec4(base.rgb + vTint * (glow * base.a), base.a);
}
#endif
