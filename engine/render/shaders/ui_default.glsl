// The default UI shader: vertex colour times the texture, times the material's _Color (white
// unless set). Vertices come in target pixels; uProjection maps them to clip space.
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
uniform vec4 _Color;
in vec2 vTexCoord;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = texture(_MainTex, vTexCoord) * vColor * _Color;
}
#endif
