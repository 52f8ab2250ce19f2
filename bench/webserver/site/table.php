<html><body><table>
<?php for ($i = 0; $i < 100; $i++) { ?><tr><td><?php echo $i; ?></td><td>row <?php echo $i * $i; ?></td></tr>
<?php } ?></table></body></html>
