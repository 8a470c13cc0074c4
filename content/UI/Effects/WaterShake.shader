UI/Effects/WaterShake
// A water ripple: the picture is read through waves that run down it by the game time uTime.
// _Magnitude is the displacement in hundredths of the picture, _InvWaveLength the waves across it,
// _Frequency and _Speed how fast they run.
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
uniform float _Magnitude;
uniform float _Frequency;
uniform float _InvWaveLength;
uniform float _Speed;
uniform float uTime;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float phase = uTime * _Speed * _Frequency * 6.28318;
  vec2 offset = vec2(sin(vTexCoord.y * _InvWaveLength + phase), cos(vTexCoord.x * _InvWaveLength + phase)) * _Magnitude * 0.01;
  fragColor = texture(_MainTex, vTexCoord + offset) * vColor;
}
#endif
