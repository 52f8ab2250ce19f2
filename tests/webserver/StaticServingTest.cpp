// Static files, validators, HEAD, keep-alive, pipelining and chunked bodies, against the real
// server.
#include <gtest/gtest.h>

#include "SiteFixture.h"

namespace {
// Every test uses the shared site and its kSharedFiles pages; pages a test writes stay in that
// folder for later tests.
class StaticServingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = SharedSite();
    ASSERT_NE(site_, nullptr) << "VantraWeb.exe did not start";
  }
  unsigned short Port() const { return site_->Port(); }
  CSite* site_ = nullptr;
};

struct TYPE_CASE {
  const char* path;
  const char* type;
  const char* body;
};

TEST_F(StaticServingTest, ServesFilesAsTheyAreWithTheirType) {
  // Text types carry charset utf-8 and binary ones none; "/" serves index.html.
  const TYPE_CASE cases[] = {
      {"/index.html", "text/html; charset=utf-8", "<p>home</p>\n"},
      {"/style.css", "text/css; charset=utf-8", "p { color: red }\n"},
      {"/data.json", "application/json; charset=utf-8", "{\"a\": 1}\n"},
      {"/notes.txt", "text/plain; charset=utf-8", "plain notes\n"},
      {"/image.png", "image/png", "\x89PNG\r\n\x1a\n"},
      {"/blob.bin", "application/octet-stream", "\x01\x02\x03"},
      {"/sub/inner.txt", "text/plain; charset=utf-8", "inner\n"},
      {"/", "text/html; charset=utf-8", "<p>home</p>\n"},
  };
  for (const TYPE_CASE& c : cases) {
    HttpReply reply = Fetch(Port(), "GET", c.path);
    EXPECT_EQ(reply.status, 200) << c.path;
    EXPECT_EQ(reply.Header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(reply.body, c.body) << c.path;
  }
}

TEST_F(StaticServingTest, ConditionalGetAnswersNotModified) {
  HttpReply first = Fetch(Port(), "GET", "/notes.txt");
  std::string tag = first.Header("ETag"), modified = first.Header("Last-Modified");
  ASSERT_FALSE(tag.empty());
  ASSERT_FALSE(modified.empty());
  // Each row goes in its own request: a matching tag, a weak tag in a list, * and a date equal to
  // Last-Modified give 304, while an older or unparseable date gives the full file.
  struct CONDITION {
    std::string header;
    int status;
  } conditions[] = {
      {"If-None-Match: " + tag + "\r\n", 304},
      {"If-None-Match: \"other\", W/" + tag + "\r\n", 304},
      {"If-None-Match: *\r\n", 304},
      {"If-None-Match: \"other\"\r\n", 200},
      {"If-Modified-Since: " + modified + "\r\n", 304},
      {"If-Modified-Since: Mon, 01 Jan 2001 00:00:00 GMT\r\n", 200},
      {"If-Modified-Since: not a date\r\n", 200},
      // If-None-Match decides when both are sent.
      {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified + "\r\n", 200},
  };
  for (const CONDITION& c : conditions) {
    HttpReply reply = Fetch(Port(), "GET", "/notes.txt", "", c.header);
    EXPECT_EQ(reply.status, c.status) << c.header;
    // Read takes no body for 304, so those rows expect an empty body; every answer, 304 included,
    // must repeat the same ETag.
    EXPECT_EQ(reply.body, c.status == 304 ? "" : "plain notes\n") << c.header;
    EXPECT_EQ(reply.Header("ETag"), tag) << c.header;
  }
}

TEST_F(StaticServingTest, HeadSendsTheLengthButNoBody) {
  CRawConnection connection;
  ASSERT_TRUE(connection.Connect(Port()));
  // If HEAD sent a body, the GET's answer would not start where the client reads it.
  ASSERT_TRUE(connection.Send("HEAD /notes.txt HTTP/1.1\r\nHost: a\r\n\r\nGET /data.json HTTP/1.1\r\nHost: a\r\n\r\n"));
  HttpReply head, get;
  // headOnly is needed because Content-Length 12, the length of "plain notes\n", would otherwise
  // make Read wait for 12 body bytes that belong to the GET's reply.
  ASSERT_TRUE(connection.Read(&head, true));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.Header("Content-Length"), "12");
  ASSERT_TRUE(connection.Read(&get));
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body, "{\"a\": 1}\n");
}

TEST_F(StaticServingTest, KeepAliveAndPipelinedRequestsAnswerInOrder) {
  CRawConnection connection;
  ASSERT_TRUE(connection.Connect(Port()));
  // Ten requests in turn on one connection show that it stays open between answers.
  for (int round = 0; round < 10; ++round) {
    ASSERT_TRUE(connection.Send("GET /notes.txt HTTP/1.1\r\nHost: a\r\n\r\n"));
    HttpReply reply;
    ASSERT_TRUE(connection.Read(&reply)) << round;
    EXPECT_EQ(reply.body, "plain notes\n");
  }
  const char* paths[] = {"/sub/inner.txt", "/hello-pipe.asp?name=one", "/notes.txt", "/hello-pipe.asp?name=two", "/style.css"};
  const char* bodies[] = {"inner\n", "Hello, one!", "plain notes\n", "Hello, two!", "p { color: red }\n"};
  // The page is written before the burst, and the whole burst goes out in one Send, so the server
  // must answer queued requests one after another, with static and script pages mixed.
  site_->Write("hello-pipe.asp", JScriptPage("Hello, <%= Request.QueryString(\"name\") %>!"));
  std::string burst;
  for (const char* path : paths) burst += std::string("GET ") + path + " HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_TRUE(connection.Send(burst));
  // Each Read consumes exactly one answer and leaves the rest buffered, so a wrong order or a
  // miscounted length shows up as a body mismatch.
  for (size_t i = 0; i < 5; ++i) {
    HttpReply reply;
    ASSERT_TRUE(connection.Read(&reply)) << paths[i];
    EXPECT_EQ(reply.body, bodies[i]) << paths[i];
  }
}

TEST_F(StaticServingTest, ChunkedBodiesBothWays) {
  site_->Write("echo-body.asp", JScriptPage("<% Response.Write(Request.Body); Response.Flush(); Response.Write(\"|\" + Request.TotalBytes); %>"));
  CRawConnection connection;
  ASSERT_TRUE(connection.Connect(Port()));
  // Chunks of 5 and 7 bytes give TotalBytes 12; the page's Flush sends the reply before its length
  // is known, so it arrives chunked, which Read records in chunked.
  ASSERT_TRUE(connection.Send("POST /echo-body.asp HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n"));
  HttpReply reply;
  ASSERT_TRUE(connection.Read(&reply));
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.chunked);  // the page flushed
  EXPECT_EQ(reply.body, "hello, world|12");
}

TEST_F(StaticServingTest, FoldersRedirectToTheirSlashAndNeverList) {
  // A folder named without its slash gets a 301 that keeps the query; with the slash, its
  // default.asp runs.
  HttpReply redirect = Fetch(Port(), "GET", "/sub?x=1");
  EXPECT_EQ(redirect.status, 301);
  EXPECT_EQ(redirect.Header("Location"), "/sub/?x=1");
  EXPECT_EQ(Fetch(Port(), "GET", "/sub/").body, "sub default");
  site_->Write("empty/readme.txt", "x");
  // A folder without a default page answers 404 and never lists its files.
  HttpReply listing = Fetch(Port(), "GET", "/empty/");
  EXPECT_EQ(listing.status, 404);
  EXPECT_EQ(listing.body.find("readme"), std::string::npos);
}

TEST_F(StaticServingTest, StaticFilesTakeOnlyGetAndHead) {
  HttpReply reply = Fetch(Port(), "POST", "/notes.txt", "x=1");
  EXPECT_EQ(reply.status, 405);
  EXPECT_EQ(reply.Header("Allow"), "GET, HEAD");
}

TEST_F(StaticServingTest, Http10ClosesAfterTheAnswer) {
  CRawConnection connection;
  ASSERT_TRUE(connection.Connect(Port()));
  // An HTTP/1.0 request without Host; ReadToClose succeeds only if the server closes within 10 s,
  // and the status line must echo 1.0.
  ASSERT_TRUE(connection.Send("GET /notes.txt HTTP/1.0\r\n\r\n"));
  std::string bytes;
  ASSERT_TRUE(connection.ReadToClose(&bytes, 10000));
  EXPECT_EQ(bytes.compare(0, 15, "HTTP/1.0 200 OK"), 0) << bytes;
  EXPECT_NE(bytes.find("plain notes"), std::string::npos);
}

// Files are kept in memory between requests: an edit (here of the same size, within the same
// second), a removal and a new file must each be seen by the very next request.
TEST_F(StaticServingTest, EditsAreServedAtOnce) {
  site_->Write("edited.txt", "first-AAAA");
  EXPECT_EQ(Fetch(Port(), "GET", "/edited.txt").body, "first-AAAA");
  EXPECT_EQ(Fetch(Port(), "GET", "/edited.txt").body, "first-AAAA");
  // The new content has the same 10-byte length, so its size alone could not reveal the edit.
  site_->Write("edited.txt", "second-BBB");
  EXPECT_EQ(Fetch(Port(), "GET", "/edited.txt").body, "second-BBB");
  std::wstring path = site_->Root() + L"\\edited.txt";
  // The deletion must give 404 at once, and writing the file back must serve the new text.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_EQ(Fetch(Port(), "GET", "/edited.txt").status, 404);
  site_->Write("edited.txt", "third-CCCC");
  EXPECT_EQ(Fetch(Port(), "GET", "/edited.txt").body, "third-CCCC");
}

TEST_F(StaticServingTest, EveryRequestHasOneAccessLogLine) {
  Fetch(Port(), "GET", "/notes.txt?logged=1");
  // The expected line is method, path with query, status, then the byte count 12; the trailing
  // space keeps it from matching longer counts. WaitForLine also matches earlier lines, so the
  // query sets this request's line apart from other /notes.txt lines.
  EXPECT_TRUE(site_->Server().WaitForLine("GET /notes.txt?logged=1 200 12 ", 5000));
  Fetch(Port(), "GET", "/missing-file.txt");
  EXPECT_TRUE(site_->Server().WaitForLine("GET /missing-file.txt 404 ", 5000));
}
}  // namespace
