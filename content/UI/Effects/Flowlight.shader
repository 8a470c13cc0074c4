UI/Effects/Flowlight
// A highlight band that sweeps across the sprite, skewed, brightest at its centre: a broad glow and
// a narrow core. The sprite's place in its texture (_WidthRate, _HeightRate, _XOffset, _YOffset)
// turns texture coordinates into the sprite's own 0..1, so a sprite cut from an atlas sweeps whole.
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
uniform vec4 _FlowlightColor;
uniform float _Power;
uniform float _MoveSpeed;
uniform float _LargeWidth;
uniform float _LittleWidth;
uniform float _SkewRadio;
uniform float _Lengthlitandlar;
uniform float _MoveTime;
uniform float _WidthRate;
uniform float _HeightRate;
uniform float _XOffset;
uniform float _YOffset;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, vTexCoord) * vColor;
  vec2 local = vec2((vTexCoord.x - _XOffset) / max(_WidthRate, 1e-4), (vTexCoord.y - _YOffset) / max(_HeightRate, 1e-4));
  // One sweep from left of the sprite to right of it, then again.
  float along = local.x + local.y * _SkewRadio;
  float centre = mix(-_Lengthlitandlar, 1.0 + _SkewRadio + _Lengthlitandlar, fract(_MoveTime * _MoveSpeed * 0.5));
  float d = abs(along - centre);
  float glow = exp(-d * d / max(_LargeWidth, 1e-6)) + exp(-d * d / max(_LittleWidth, 1e-6));
  glow *= step(d, _Lengthlitandlar) * _Power;
  fragColor = vec4(base.rgb + _FlowlightColor.rgb * _FlowlightColor.a * glow * base.a, base.a);
}
#endif
