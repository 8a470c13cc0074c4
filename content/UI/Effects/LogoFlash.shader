UI/Effects/LogoFlash
// A flash that crosses the logo at _Angle degrees: it takes _LoopTime seconds, then the logo rests
// for _Interval seconds, by the game time uTime. _Width is the flash's half width in the logo's 0..1.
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
uniform vec4 _FlashColor;
uniform float _Angle;
uniform float _Width;
uniform float _LoopTime;
uniform float _Interval;
uniform float uTime;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec4 base = texture(_MainTex, vTexCoord) * vColor;
  float period = max(_LoopTime + _Interval, 1e-3);
  float t = mod(uTime, period);
  float intensity = 0.0;
  if (t < _LoopTime) {
    float radians = _Angle * 0.0174533;
    vec2 direction = vec2(cos(radians), sin(radians));
    float across = dot(vTexCoord - 0.5, direction) + 0.5;
    float position = mix(-_Width, 1.0 + _Width, t / max(_LoopTime, 1e-3));
    intensity = 1.0 - smoothstep(0.0, max(_Width, 1e-3), abs(across - position));
  }
  fragColor = vec4(base.rgb + _FlashColor.rgb * _FlashColor.a * intensity * base.a, base.a);
}
#endif
