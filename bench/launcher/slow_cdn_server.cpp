// slow_cdn_server: serves a folder over HTTP on 127.0.0.1 with a fixed delay added to every answer,
// as a distant CDN would answer, for the patch benchmark (patch_vs_curl.sh). Not a benchmark itself.
//
//   slow_cdn_server ROOT --delay-ms N --port-file FILE
//
// Every GET of a file under ROOT is answered after N ms (byte ranges as the HTTP library does them);
// 32 threads, so that several transfers wait side by side; TCP_NODELAY and long keep-alive.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 6 || std::string(argv[2]) != "--delay-ms" || std::string(argv[4]) != "--port-file") {
    std::fprintf(stderr, "usage: slow_cdn_server ROOT --delay-ms N --port-file FILE\n");
    return 2;
  }
  const std::string root = argv[1];
  const int delay = std::atoi(argv[3]);
  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(60);
  server.Get(R"(/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    const std::string path = req.matches[1];
    if (path.find("..") != std::string::npos) {
      res.status = 404;
      return;
    }
    std::ifstream in(root + "/" + path, std::ios::binary);
    if (!in) {
      res.status = 404;
      res.set_content("no such file", "text/plain");
      return;
    }
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_content(std::move(body), "application/octet-stream");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::ofstream(argv[5]) << port << "\n";
  server.listen_after_bind();
  return 0;
}
